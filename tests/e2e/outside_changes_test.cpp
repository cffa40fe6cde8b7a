// Another program changes the register's folder while a session runs: nothing it wrote is overwritten
// unseen, the listing shows what the file holds, and the program's own files never take a user's name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const StoreRecord kZhangRecord{1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"};
const std::string kZhang = record(kZhangRecord);
const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kWang = record({1003, "王五", "男", 20, "1999.3.3", "广州", "13700000000", "ww@a.cn"});

const std::string kKeptOutsideChange = "注意：xsxxk.txt 已被其他程序改动，保存前已把它另存为 xsxxk.txt.bak。";

// The program at its main menu on a pseudo-terminal, in a folder whose store file holds `store`.
struct Session {
  explicit Session(const TempDir& dir) : pty(dir) { pty.read_until(kMenuPrompt); }
  PtySession pty;
};

// Each screen that saves, after another program appended a record: the appended file is kept as the
// backup before the save, the screen says so at once, and the save writes the table.
TEST(OutsideChanges, EverySaveKeepsTheFileAnotherProgramChangedAndSaysSo) {
  StoreRecord older = kZhangRecord;
  older.age = 19;
  struct Case {
    const char* screen;
    std::string keys;   // from the main menu up to the save
    std::string after;  // the store file after the save
  } cases[] = {
      {"adding", "2\n1\n1003\n王五\n男\n20\n1999.3.3\n广州\n13700000000\nww@a.cn\n", kZhang + kWang},
      {"changing", "3\n1\n1001\n2\n19\n", record(older)},
      {"deleting", "4\n1\n1001\nn\n", ""},
      {"sorting", "7\n", kZhang},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    Session session(dir);
    dir.write("xsxxk.txt", kZhang + kLi);
    session.pty.send(c.keys);
    std::string told = session.pty.read_until(kPressKeyShown);
    EXPECT_NE(told.find(kKeptOutsideChange), std::string::npos) << told;
    EXPECT_EQ(dir.read("xsxxk.txt.bak"), kZhang + kLi);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(c.after));
    kill(session.pty.pid(), SIGKILL);
    session.pty.wait();
  }
}

// The end of a run saves the table again when its last save failed: a file changed meanwhile is kept too.
TEST(OutsideChanges, TheSaveAtTheEndKeepsTheFileAnotherProgramChanged) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  chmod(dir.file("xsxxk.txt").c_str(), 0444);
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  PtySession pty(dir, {}, become_nobody);
  pty.read_until(kMenuPrompt);
  pty.send("7\n");  // the save fails: the file is read-only
  pty.read_until(kPressKeyShown);
  chmod(dir.file("xsxxk.txt").c_str(), 0666);
  dir.write("xsxxk.txt", kLi);
  pty.send("k");
  pty.read_until(kPressKeyShown);
  pty.send("k");
  pty.read_until(kMenuPrompt);
  pty.send("0\n");
  pty.read_until(kPressKeyShown);
  pty.send("k");
  std::string told = pty.read_until(kPressKeyShown);
  EXPECT_NE(told.find(kKeptOutsideChange), std::string::npos) << told;
  pty.send("k");
  EXPECT_EQ(pty.wait(), 0);
  EXPECT_EQ(dir.read("xsxxk.txt.bak"), kLi);
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
}

// The listing that finds other records makes them the table: what is shown is what is searched, deleted
// and saved. What the table cannot hold is kept as the backup before the next save.
TEST(OutsideChanges, TheListingMakesTheTableWhatTheFileHolds) {
  StoreTable many;
  for (int i = 1; i <= 41; ++i) many.push_back({i, "赵六", "男", i, "-", "-", "-", "-"});
  const std::string forty_one = store_text(many);
  many.resize(39);  // the 41st was not loaded, the 40th is deleted
  struct Case {
    const char* what;
    std::string outside;
    std::string line;    // told below the listing
    long deleted;        // then deleted by number
    std::string after;   // the store file after the deletion
    std::string backup;  // xsxxk.txt.bak afterwards, empty for none
  } cases[] = {
      {"two other records", kLi + kWang, "注意：xsxxk.txt 已被其他程序改动，以上是它现在的 2 条记录。", 1002,
       kWang, ""},
      {"more than the table holds", forty_one,
       "注意：xsxxk.txt 已被其他程序改动，以上是从中读入的 40 条记录；它未能全部读入或不是 GBK 文本，"
       "原文件将在下次保存前另存为 xsxxk.txt.bak。",
       40, store_text(many), forty_one},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    Session session(dir);
    dir.write("xsxxk.txt", c.outside);
    session.pty.send("6\n");
    std::string listing = session.pty.read_until(kPressKeyShown);
    EXPECT_EQ(listing.find("张三"), std::string::npos) << listing;
    EXPECT_NE(listing.find(c.line), std::string::npos) << listing;
    session.pty.send("k");
    session.pty.read_until(kMenuPrompt);
    session.pty.send("4\n1\n" + std::to_string(c.deleted) + "\nn\n");
    std::string deleted = session.pty.read_until(kPressKeyShown);
    EXPECT_NE(deleted.find("删除成功"), std::string::npos) << deleted;
    EXPECT_EQ(deleted.find("注意"), std::string::npos) << deleted;
    session.pty.send("k");
    session.pty.read_until(kMenuPrompt);
    EXPECT_EQ(session.pty.leave(), 0);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(c.after));
    EXPECT_EQ(dir.exists("xsxxk.txt.bak"), !c.backup.empty());
    if (!c.backup.empty()) {
      EXPECT_EQ(dir.read("xsxxk.txt.bak"), c.backup);
    }
  }
}

// A file or a folder of the user's under the names the program once used for its temporary files stays
// as it is, and the saves go on.
TEST(OwnFiles, TemporaryFilesNeverTakeAUsersName) {
  TempDir dir;
  dir.write("xsxxk.txt", kLi + kZhang);
  dir.write(".xsxxk.txt.tmp", "mine");
  ASSERT_EQ(mkdir(dir.file(".newstudk.txt.tmp").c_str(), 0755), 0);
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find("保存失败"), std::string::npos) << r.out;
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kZhang + kLi));
  EXPECT_EQ(utf8(dir.read("newstudk.txt")), utf8(kZhang + kLi));
  EXPECT_EQ(dir.read(".xsxxk.txt.tmp"), "mine");
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{".newstudk.txt.tmp", ".xsxxk.txt.tmp", "newstudk.txt", "xsxxk.txt"}));
}

// Backup names have no end: with xsxxk.txt.bak to .bak.999 taken, the next one is .bak.1000.
TEST(OwnFiles, BackupNumbersNeverRunOut) {
  TempDir dir;
  const std::string cut_short = kZhang + gbk("1003\n王五\n");  // does not load whole: a backup is due
  dir.write("xsxxk.txt", cut_short);
  dir.write("xsxxk.txt.bak", "1");
  for (int i = 2; i <= 999; ++i) dir.write("xsxxk.txt.bak." + std::to_string(i), std::to_string(i));
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("另存为 xsxxk.txt.bak.1000。"), std::string::npos) << r.out.substr(0, 400);
  EXPECT_EQ(r.out.find("保存失败"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("xsxxk.txt.bak.1000"), cut_short);
  EXPECT_EQ(dir.read("xsxxk.txt.bak.999"), "999");
}

}  // namespace
