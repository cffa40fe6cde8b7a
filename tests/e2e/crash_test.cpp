// The program killed at random moments while it saves: the store file is always one whole table, the one
// before or after the save in progress, and whatever a kill leaves behind, the next run works.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using Table = StoreTable;
using Clock = std::chrono::steady_clock;

// A save's temporary file: a dot, the file's name, a part unique to the run, ".tmp".
bool is_temp_of(const std::string& name, const std::string& file) {
  return name.starts_with("." + file + ".") && name.ends_with(".tmp");
}
bool is_temp(const std::string& name) {
  return is_temp_of(name, "xsxxk.txt") || is_temp_of(name, "newstudk.txt") ||
         is_temp_of(name, ".xsxxk.txt.lock");
}

// The typed lines of a run and the tables the store file goes through: each operation saves once, so
// tables[i] is the file after the i-th save.
struct Plan {
  std::string input;
  std::vector<Table> tables;
};

// Adds, age changes and deletions at random, each by a student number that no other record has.
Plan plan(const Table& start, int operations, std::mt19937& rng, long& next_number) {
  Plan p{"", {start}};
  Table t = start;
  for (int i = 0; i < operations; ++i) {
    int kind = t.empty() ? 0 : t.size() == 40 ? 1 + rng() % 2 : rng() % 3;
    if (kind == 0) {
      long n = next_number++;
      std::string digits = std::to_string(n);
      StoreRecord r{n,
                    "张" + digits.substr(digits.size() - 4),
                    rng() % 2 ? "男" : "女",
                    int(rng() % 100),
                    "2000.1.1",
                    "北京",
                    "138" + digits,
                    "s" + digits + "@a.cn"};
      p.input += "2\n1\n" + digits + "\n" + r.name + "\n" + r.sex + "\n" + std::to_string(r.age) + "\n" +
                 r.birth + "\n" + r.addr + "\n" + r.tel + "\n" + r.mail + "\n2\n";
      t.push_back(r);
    } else if (kind == 1) {
      StoreRecord& r = t[rng() % t.size()];
      r.age = rng() % 100;
      p.input += "3\n1\n" + std::to_string(r.num) + "\n2\n" + std::to_string(r.age) + "\nn\nn\n";
    } else {
      auto at = t.begin() + rng() % t.size();
      p.input += "4\n1\n" + std::to_string(at->num) + "\nn\n";
      t.erase(at);
    }
    p.tables.push_back(t);
  }
  p.input += "0\n";
  return p;
}

TEST(Crash, AKillAtAnyMomentLeavesOneWholeTableAndALaterRunWorks) {
  constexpr int kKills = 200, kOperations = 25;
  // QINGTONG_SEED repeats a failed run.
  const char* given = std::getenv("QINGTONG_SEED");
  unsigned seed = given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::cout << "[ seed     ] QINGTONG_SEED=" << seed << "\n";
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  long next_number = 100000;
  Table table;
  for (int i = 0; i < 10; ++i) table = plan(table, 1, rng, next_number).tables.back();  // ten records

  // A run left to its end shows how long a run lasts, and that the plan models what the program does.
  Plan whole = plan(table, kOperations, rng, next_number);
  TempDir calibration;
  calibration.write("xsxxk.txt", store_text(table));
  auto started = Clock::now();
  Result r = run_piped(calibration, whole.input);
  auto run_time = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(utf8(calibration.read("xsxxk.txt")), utf8(store_text(whole.tables.back())));

  TempDir dir;
  dir.write("xsxxk.txt", store_text(table));
  // A killed run leaves its lock file, which the next start takes over.
  const std::set<std::string> may_stay = {"xsxxk.txt", "newstudk.txt", ".xsxxk.txt.lock"};
  int temps_left = 0;
  std::set<std::string> tables_seen, seen_temps;
  std::uniform_int_distribution<long> moment(0, run_time.count());
  for (int kill_number = 1; kill_number <= kKills; ++kill_number) {
    Plan p = plan(table, kOperations, rng, next_number);
    pid_t pid = start_piped(dir, p.input);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(rng)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    std::string file = dir.read("xsxxk.txt");
    auto found =
        std::find_if(p.tables.begin(), p.tables.end(), [&](const Table& t) { return store_text(t) == file; });
    ASSERT_NE(found, p.tables.end()) << "kill " << kill_number
                                     << " left a store file that is no table of its run:\n"
                                     << utf8(file);
    table = *found;
    tables_seen.insert(file);
    bool temp_left = false;
    for (const std::string& name : dir.names()) {
      EXPECT_TRUE(may_stay.contains(name) || is_temp(name)) << name << " after kill " << kill_number;
      if (is_temp_of(name, "xsxxk.txt") && !seen_temps.contains(name)) temp_left = true;
      seen_temps.insert(name);
    }
    temps_left += temp_left;
  }
  std::cout << "[ figures  ] " << kKills << " kills within runs of " << run_time.count() << " us; "
            << temps_left << " in the middle of writing a save, " << tables_seen.size()
            << " different store files\n";
  EXPECT_GT(temps_left, 0) << "no kill came while a save was written: the test proved nothing about it";

  // What killed saves left behind stays as it was, is never read as a register, and stops no later save:
  // not even a file of the name a save of this run will try first.
  std::vector<std::string> left = dir.names();
  dir.write(".xsxxk.txt.tmp", "a file of the user's");
  Plan last = plan(table, 3, rng, next_number);
  r = run_piped(dir, last.input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find("保存失败"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("注意"), std::string::npos) << r.out;
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(store_text(last.tables.back())));
  EXPECT_EQ(dir.read(".xsxxk.txt.tmp"), "a file of the user's");
  std::set<std::string> expected(left.begin(), left.end());
  expected.insert({".xsxxk.txt.tmp", "newstudk.txt"});
  expected.erase(".xsxxk.txt.lock");  // the run that ended removed it
  std::vector<std::string> names = dir.names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
}

}  // namespace
