#include "console/read.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "ops/screens.h"

namespace {

constexpr char kStars[] = "     ****************************\n";
constexpr char kStarSide[] = "     *                          *\n";
constexpr char kAskCount[] = "     *     请输入添加个数n:     *\n";
constexpr const char* kCountBox[] = {kStars, kStarSide, kStarSide, kAskCount, kStarSide, kStarSide, kStars};

constexpr char kNumber[] = "学号：";
constexpr char kName[] = "名字：";
constexpr char kSex[] = "性别：";
constexpr char kAge[] = "年龄：";
constexpr char kBirth[] = "出生日期：";
constexpr char kAddr[] = "地址：";
constexpr char kTel[] = "电话号码：";
constexpr char kMail[] = "mail：";

constexpr char kNextGroup[] = "\n\n  前一组值已输入完毕，请接着输入下一组值！\n";
constexpr char kTableFull[] = "\n登记表已满（最多 40 条记录），不能再添加。";

constexpr char kBorder[] = "     |==========================|\n";
constexpr char kSide[] = "     |                          |\n";
constexpr char kAskMore[] = "     |       是否继续增加？     |\n";
constexpr char kYesNo[] = "     |     1.是         2.否    |\n";
constexpr const char* kMoreBox[] = {kBorder, kSide, kAskMore, kSide, kYesNo, kSide, kBorder};
constexpr char kChoose[] = "  请选择1-2：";

void show_box(std::span<const char* const> lines) {
  clear_screen();
  out_lines(lines);
}

// Reads the eight fields straight into r; false when the input ends first.
bool read_record(Student& r) {
  return ask_number(kNumber, r.num) && ask_field(kName, r.name, sizeof r.name) &&
         ask_field(kSex, r.sex, sizeof r.sex) && ask_number(kAge, r.age) &&
         ask_field(kBirth, r.birth, sizeof r.birth) && ask_field(kAddr, r.addr, sizeof r.addr) &&
         ask_field(kTel, r.tel, sizeof r.tel) && ask_field(kMail, r.mail, sizeof r.mail);
}

}  // namespace

void Add() {
  set_colors(0xCF);
  int more = 1;
  while (more == 1) {
    int n;
    if (!ask_int(n, [] { show_box(kCountBox); })) return;
    for (int i = 0; i < n; ++i) {
      if (N == STORE_CAPACITY) {
        tell(kTableFull);
        break;
      }
      if (!read_record(s[N])) return;  // a record half typed is not added
      if (n > 1) out(kNextGroup);
      save_table(N + 1);
      ++N;
    }
    if (!ask_int(more, [] {
          show_box(kMoreBox);
          out(kChoose);
        }))
      return;
  }
}
