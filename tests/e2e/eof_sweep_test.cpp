// The end of input at any point of a session: whatever answer it cuts after, the program ends with exit
// code 0, the store file holds exactly the changes completed before the cut, and the snapshot equals it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using Rec = StoreRecord;
using Table = StoreTable;

// One typed line, and what it does to the register once the program has taken it. The effects follow the
// program's rules: a record added counts once its last field is typed, a change once its new value is
// typed, a deletion once its key is typed (the delete screen saves when it is left, the end of input
// included), a sort once it is chosen.
struct Answer {
  std::string typed;
  std::function<void(Table&)> effect = {};
};

const Rec kZhang{1003, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"};
const Rec kLi{1001, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"};
const Rec kWang{1002, "王五", "男", 20, "1999.3.3", "广州", "13700000000", "ww@a.cn"};
const Rec kZhao{1005, "赵六", "女", 21, "2002.4.4", "深圳", "13600000000", "zl@a.cn"};
const Rec kQian{1004, "钱七", "男", 22, "2003.5.5", "杭州", "13500000000", "qq@a.cn"};
const Rec kSun{1000, "孙八", "女", 23, "2004.6.6", "南京", "13400000000", "sb@a.cn"};
const Table kStart = {kZhang, kLi, kWang};

auto append(const Rec& r) {
  return [r](Table& t) { t.push_back(r); };
}
auto change(long num, std::function<void(Rec&)> edit) {
  return [num, edit](Table& t) {
    for (Rec& r : t)
      if (r.num == num) edit(r);
  };
}
auto erase_first(std::function<bool(const Rec&)> matches) {
  return [matches](Table& t) {
    if (auto it = std::find_if(t.begin(), t.end(), matches); it != t.end()) t.erase(it);
  };
}
void sort_by_number(Table& t) {
  std::stable_sort(t.begin(), t.end(), [](const Rec& a, const Rec& b) { return a.num < b.num; });
}

// The eight answers of the add screen for r, with `before_age` typed (and refused) before the age.
std::vector<Answer> typing(const Rec& r, const std::string& before_age = "") {
  std::vector<Answer> answers = {{std::to_string(r.num)}, {r.name}, {r.sex}};
  if (!before_age.empty()) answers.push_back({before_age});
  for (const std::string& field : {std::to_string(r.age), r.birth, r.addr, r.tel}) answers.push_back({field});
  answers.push_back({r.mail, append(r)});
  return answers;
}

// Every screen once: help, a refused menu answer, the listing, two rounds of adding, search, modify by
// number and by name, delete by number and by name, sort, and the farewell.
std::vector<Answer> session() {
  auto li_age = change(kLi.num, [](Rec& r) { r.age = 30; });
  auto li_addr = change(kLi.num, [](Rec& r) { r.addr = "南京"; });
  auto zhao_mail = change(kZhao.num, [](Rec& r) { r.mail = "new@b.cn"; });
  auto delete_zhang = erase_first([](const Rec& r) { return r.num == kZhang.num; });
  auto delete_qian = erase_first([](const Rec& r) { return r.name == kQian.name; });

  std::vector<Answer> script;
  auto then = [&script](const std::vector<Answer>& answers) {
    script.insert(script.end(), answers.begin(), answers.end());
  };
  then({{"1"}, {"x"}, {"6"}});
  then({{"2"}, {"2"}});  // two records, one more, leave
  then(typing(kZhao, "abc"));
  then(typing(kQian));
  then({{"1"}, {"1"}});
  then(typing(kSun));
  then({{"2"}});
  then({{"5"}, {"2"}, {"李四"}, {"y"}, {"4"}, {"99"}, {"n"}});  // a name that matches, an age that does not
  then({{"3"}, {"1"}, {"1001"}, {"2"}, {"30", li_age}, {"y"}, {"4"}, {"南京", li_addr}, {"n"}, {"y"}});
  then({{"2"}, {"赵六"}, {"6"}, {"new@b.cn", zhao_mail}, {"n"}, {"n"}});
  then({{"4"}, {"1"}, {"1003", delete_zhang}, {"y"}, {"2"}, {"钱七", delete_qian}, {"y"}});
  then({{"2"}, {"无名"}, {"n"}});  // a name nobody has, then leave: the deletions are saved
  then({{"7", sort_by_number}, {"6"}, {"8"}});
  return script;
}

TEST(EndOfInput, EveryCutOfALongSessionKeepsExactlyTheCompletedChanges) {
  const std::vector<Answer> script = session();
  Table table = kStart;  // the model after the answers typed so far
  std::string typed;
  for (size_t k = 0; k <= script.size(); ++k) {
    if (k > 0) {
      typed += script[k - 1].typed + "\n";
      if (script[k - 1].effect) script[k - 1].effect(table);
    }
    // The input ends after a line break, or in the middle of the line of the last answer.
    for (bool line_ended : {true, false}) {
      if (k == 0 && !line_ended) continue;
      SCOPED_TRACE("input cut after answer " + std::to_string(k) +
                   (k ? " \"" + script[k - 1].typed + "\"" : "") +
                   (line_ended ? "" : " without its line break"));
      TempDir dir;
      dir.write("xsxxk.txt", store_text(kStart));
      Result r = run_piped(dir, line_ended ? typed : typed.substr(0, typed.size() - 1));
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(store_text(table)));
      EXPECT_EQ(utf8(dir.read("newstudk.txt")), utf8(store_text(table)));
      EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
      EXPECT_TRUE(r.out.ends_with("\n"));
    }
  }
  // The model itself went the whole way: every change of the session is in the last table.
  Rec li = kLi, zhao = kZhao;
  li.age = 30;
  li.addr = "南京";
  zhao.mail = "new@b.cn";
  EXPECT_EQ(store_text(table), store_text({kSun, li, kWang, zhao}));
}

}  // namespace
