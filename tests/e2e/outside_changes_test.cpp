// Another program changes the register's folder while a session runs: nothing it wrote is overwritten
// unseen, the listing shows what the file holds, and the program's own files never take a user's name.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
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

// True once the program `pid` holds the folder `dir` open and sleeps: it has settled and loaded the store
// file and waits for its input.
bool waiting_for_input(pid_t pid, const TempDir& dir) {
  std::string process = "/proc/" + std::to_string(pid);
  if (state_of(pid) != 'S') return false;
  bool holds = false;
  if (DIR* fds = opendir((process + "/fd").c_str())) {
    while (dirent* entry = readdir(fds)) {
      char target[4096];
      ssize_t n = readlink((process + "/fd/" + entry->d_name).c_str(), target, sizeof target);
      holds |= n > 0 && std::string(target, n) == dir.path();
    }
    closedir(fds);
  }
  return holds;
}

// The import, too: the store file changed between its load and its save is kept and told.
TEST(OutsideChanges, TheImportKeepsTheFileAnotherProgramChanged) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  PtySession pty(dir, {}, {}, kLargeWindow, {"--import", "csv", "-"});
  ASSERT_TRUE(eventually([&] { return waiting_for_input(pty.pid(), dir); }))
      << "the import never waited for its rows";
  dir.write("xsxxk.txt", kZhang + kWang);
  pty.send("1002,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\n\x04");
  std::string told = pty.read_until("登记表现有");
  EXPECT_NE(told.find("qingtong：xsxxk.txt 已被其他程序改动，导入前已把它另存为 xsxxk.txt.bak。"),
            std::string::npos)
      << told;
  pty.wait();
  EXPECT_EQ(dir.read("xsxxk.txt.bak"), kZhang + kWang);
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kZhang + kLi));
}

// The listing that finds other records makes them the table when they load whole: what is shown is what
// is searched, deleted and saved. A file that does not load whole (damaged, or more than the table holds)
// leaves the table as it was, the records that were the register until then, and the next save keeps that
// file as a backup before it writes the table.
TEST(OutsideChanges, TheListingMakesTheTableWhatTheFileHoldsWhenItLoadsWhole) {
  StoreTable many;
  for (int i = 1; i <= 41; ++i) many.push_back({i, "赵六", "男", i, "-", "-", "-", "-"});
  const std::string forty_one = store_text(many);
  const std::string damaged_line = "注意：xsxxk.txt 已被其他程序改动，但现在的 xsxxk.txt ";
  const std::string kept_line = "以上仍是本程序的 2 条记录，下次保存前会先把那个文件另存为备份。";
  struct Case {
    const char* what;
    std::string outside;
    std::string line;    // told below the listing
    bool table_stays;    // the listing still shows 张三 and 王五
    long deleted;        // then deleted by number
    std::string after;   // the store file after the deletion
    std::string backup;  // xsxxk.txt.bak afterwards, empty for none
  } cases[] = {
      {"two other records", kLi + kWang, "注意：xsxxk.txt 已被其他程序改动，以上是它现在的 2 条记录。", false,
       1002, kWang, ""},
      {"more than the table holds", forty_one,
       damaged_line + "中的记录超过 40 条，不能全部读入；" + kept_line, true, 1001, kWang, forty_one},
      {"no records left", gbk("损坏\n"), damaged_line + "中有不符合格式的内容，不能全部读入；" + kept_line,
       true, 1003, kZhang, gbk("损坏\n")},
      {"two others, saved by Notepad as Unicode", utf16_file(utf8(kLi + kWang)),
       "注意：xsxxk.txt 已被其他程序改动，以上是它现在的 2 条记录；它不是 GBK "
       "文本，或其中有数字的写法与本程序"
       "不同，原文件将在下次保存前另存为 xsxxk.txt.bak。",
       false, 1002, kWang, utf16_file(utf8(kLi + kWang))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang + kWang);
    Session session(dir);
    dir.write("xsxxk.txt", c.outside);
    session.pty.send("6\n");
    std::string listing = session.pty.read_until(kPressKeyShown);
    EXPECT_EQ(listing.find("张三") != std::string::npos, c.table_stays) << listing;
    EXPECT_NE(listing.find(c.line), std::string::npos) << listing;
    session.pty.send("k");
    session.pty.read_until(kMenuPrompt);
    session.pty.send("4\n1\n" + std::to_string(c.deleted) + "\nn\n");
    std::string deleted = session.pty.read_until(kPressKeyShown);
    if (!c.backup.empty()) {  // the save's line about its backup waits for a key, then the listing does
      session.pty.send("k");
      deleted += session.pty.read_until(kPressKeyShown);
    }
    EXPECT_NE(deleted.find("删除成功"), std::string::npos) << deleted;
    if (c.table_stays) {
      EXPECT_NE(deleted.find(kKeptOutsideChange), std::string::npos) << deleted;
    } else if (!c.backup.empty()) {  // named in advance: the save names the backup it made
      EXPECT_NE(deleted.find("注意：保存前已把原来的 xsxxk.txt 另存为 xsxxk.txt.bak。"), std::string::npos)
          << deleted;
    } else {
      EXPECT_EQ(deleted.find("注意"), std::string::npos) << deleted;
    }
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

// A store file that another program removed is written again from the table: the listing says so, and
// a run that ends without another save writes it all the same, so that the next start finds the register.
TEST(OutsideChanges, AStoreFileRemovedOutsideIsWrittenAgainAtTheEnd) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang + kLi);
  Session session(dir);
  unlink(dir.file("xsxxk.txt").c_str());
  session.pty.send("6\n");
  std::string listing = session.pty.read_until(kPressKeyShown);
  EXPECT_NE(listing.find("注意：xsxxk.txt 已被其他程序删除，以上记录将在下次保存时重新写入。"),
            std::string::npos)
      << listing;
  session.pty.send("k");
  session.pty.read_until(kMenuPrompt);
  EXPECT_EQ(session.pty.leave(), 0);
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
  EXPECT_EQ(dir.read("newstudk.txt"), kZhang + kLi);
}

// After a listing said that the store file was removed, each listing reads whatever stands at the name
// again and adopts it by the same rule: a register that loads whole becomes the table; a damaged one
// leaves the table, and the end of the run keeps it as a backup before it writes the table.
TEST(OutsideChanges, AfterARemovalTheListingReadsWhatStandsAtTheNameAgain) {
  const std::string damaged = gbk("1002\n李四\n女\n十九\n");
  struct Case {
    const char* what;
    std::string put_back;
    std::string line;    // told below the second listing
    std::string after;   // the store file at the end
    std::string backup;  // xsxxk.txt.bak at the end, empty for none
  } cases[] = {
      {"a whole register", kLi + kWang, "注意：xsxxk.txt 已被其他程序改动，以上是它现在的 2 条记录。",
       kLi + kWang, ""},
      {"a damaged one", damaged, "注意：xsxxk.txt 已被其他程序改动，但现在的 xsxxk.txt 中有不符合格式的内容",
       kZhang, damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    Session session(dir);
    unlink(dir.file("xsxxk.txt").c_str());
    session.pty.send("6\n");
    EXPECT_NE(session.pty.read_until(kPressKeyShown).find("已被其他程序删除"), std::string::npos);
    session.pty.send("k");
    session.pty.read_until(kMenuPrompt);
    dir.write("xsxxk.txt", c.put_back);
    session.pty.send("6\n");
    std::string listing = session.pty.read_until(kPressKeyShown);
    EXPECT_NE(listing.find(c.line), std::string::npos) << listing;
    EXPECT_EQ(listing.find("张三") != std::string::npos, !c.backup.empty()) << listing;
    session.pty.send("k");
    session.pty.read_until(kMenuPrompt);
    session.pty.send("0\n");
    session.pty.read_until(kPressKeyShown);
    session.pty.send("k");
    if (!c.backup.empty()) {
      EXPECT_NE(session.pty.read_until(kPressKeyShown).find(kKeptOutsideChange), std::string::npos);
      session.pty.send("k");
    }
    EXPECT_EQ(session.pty.wait(), 0);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(c.after));
    EXPECT_EQ(dir.exists("xsxxk.txt.bak"), !c.backup.empty());
    if (!c.backup.empty()) {
      EXPECT_EQ(dir.read("xsxxk.txt.bak"), c.backup);
    }
  }
}

// The peak of the program's resident memory, in KiB.
long peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

// A huge file put in the store file's place is read only up to the cap: the listing tells that it does not
// load whole, the table stays, and the save keeps the huge file as a backup before it writes the table.
TEST(OutsideChanges, AHugeFileInTheStoreFilesPlaceIsReadOnlyUpToTheCap) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  Session session(dir);
  std::string huge = kLi;
  huge.resize(size_t{200} << 20, ' ');  // blanks after a record: 200 MiB that would load whole
  dir.write("xsxxk.txt", huge);
  session.pty.send("6\n");
  std::string listing = session.pty.read_until(kPressKeyShown);
  EXPECT_NE(listing.find("但现在的 xsxxk.txt 超过 1 MiB，不能全部读入；以上仍是本程序的 1 条记录"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("张三"), std::string::npos) << listing;
  EXPECT_LT(peak_memory_kib(session.pty.pid()), 100 << 10);
  session.pty.send("k");
  session.pty.read_until(kMenuPrompt);
  session.pty.send("7\n");
  EXPECT_NE(session.pty.read_until(kPressKeyShown).find(kKeptOutsideChange), std::string::npos);
  session.pty.send("k");
  session.pty.read_until(kPressKeyShown);
  session.pty.send("k");
  session.pty.read_until(kMenuPrompt);
  EXPECT_EQ(session.pty.leave(), 0);
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
  EXPECT_TRUE(dir.read("xsxxk.txt.bak") == huge) << "the backup is not the huge file";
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

namespace {

const std::string kOtherNamesRefused =
    "qingtong：xsxxk.txt 在别处还有名字（硬链接），保存会把这些名字分开，另一个名字下的程序也不会被拦住；"
    "请把它复制成一个单独的文件，用这个文件替换 xsxxk.txt，再重新启动。未作任何改动。\n";

// A store file with a name elsewhere is refused at the start, touching nothing; a second name that is a
// backup of the program's own beside it (what a crash between a backup and its save leaves) is not.
TEST(Identity, AStoreFileWithOtherNamesIsRefusedAtTheStart) {
  struct Case {
    const char* what;
    std::string other;  // the second name, in the test's folder
    bool refused;
  } cases[] = {
      {"a name in another folder", "elsewhere/class.txt", true},
      {"the snapshot's name", "newstudk.txt", true},
      {"a backup's name", "xsxxk.txt.bak.7", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    mkdir(dir.file("elsewhere").c_str(), 0755);
    dir.write("xsxxk.txt", kLi + kZhang);
    ASSERT_EQ(link(dir.file("xsxxk.txt").c_str(), dir.file(c.other).c_str()), 0);
    std::vector<std::string> before = dir.names();
    Result r = run_piped(dir, "7\n0\n");
    EXPECT_EQ(r.exit_code, c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, kOtherNamesRefused);
      EXPECT_EQ(dir.names(), before);
      EXPECT_EQ(dir.read(c.other), kLi + kZhang);
    } else {
      EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kZhang + kLi));
      EXPECT_EQ(dir.read(c.other), kLi + kZhang);
    }
  }
}

// A name that the store file gains while the program runs: each save is refused with its line, the
// table is kept, and the end of the run still writes the snapshot.
TEST(Identity, ASaveThatFindsANewNameIsRefused) {
  TempDir dir;
  dir.write("xsxxk.txt", kLi + kZhang);
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  ASSERT_EQ(link(dir.file("xsxxk.txt").c_str(), dir.file("copy.txt").c_str()), 0);
  pty.send("7\n");
  std::string told = pty.read_until(kPressKeyShown);
  EXPECT_NE(
      told.find("保存失败：xsxxk.txt 未能写入（它在运行期间有了别的名字（硬链接），保存会把这些名字分开），"
                "原来的文件保持不变，记录仍在内存中。"),
      std::string::npos)
      << told;
  pty.send("k");
  pty.read_until(kPressKeyShown);  // the listing
  pty.send("k");
  pty.read_until(kMenuPrompt);
  pty.send("0\n");
  pty.read_until(kPressKeyShown);
  pty.send("k");
  pty.read_until(kPressKeyShown);  // the last try of the store file
  pty.send("k");
  pty.read_until("(Y/N)");  // to try again
  pty.send("n\n");
  pty.wait();
  EXPECT_EQ(dir.read("xsxxk.txt"), kLi + kZhang);
  EXPECT_EQ(dir.read("copy.txt"), kLi + kZhang);
  EXPECT_EQ(utf8(dir.read("newstudk.txt")), utf8(kZhang + kLi));
}

// The store file's name is settled at the start, its links followed then. A link swapped in later is never
// followed: the file it leads to stays untouched, the listing says where the name leads (also after a
// failed save), and the program goes on with the file it started with; a link in that file's own place is
// never replaced, and the listing says so.
TEST(Identity, ALinkSwappedInLaterIsNeverFollowed) {
  struct Case {
    const char* what;
    bool through_link;  // the store file was reached through a link at the start
    std::string told;   // the listing's line about the name
  } cases[] = {
      {"a plain store file swapped for a link", false,
       "注意：xsxxk.txt 这个名字现在是指向别处的链接；本程序不跟随它，也不改写它，在它换回登记表文件之前"
       "保存都会失败。"},
      {"the link to the store file pointed elsewhere", true,
       "注意：xsxxk.txt 这个名字现在指向别的文件；本程序不跟随它，仍读写启动时的登记表 data/real.txt。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    mkdir(dir.file("data").c_str(), 0755);
    dir.write("private.txt", "the operator's own\n");
    chmod(dir.file("private.txt").c_str(), 0600);
    if (c.through_link) {
      dir.write("data/real.txt", kLi + kZhang);
      ASSERT_EQ(symlink("data/real.txt", dir.file("xsxxk.txt").c_str()), 0);
    } else {
      dir.write("xsxxk.txt", kLi + kZhang);
    }
    PtySession pty(dir);
    pty.read_until(kMenuPrompt);
    if (!c.through_link) {
      ASSERT_EQ(rename(dir.file("xsxxk.txt").c_str(), dir.file("data/kept.txt").c_str()), 0);
    }
    unlink(dir.file("xsxxk.txt").c_str());
    ASSERT_EQ(symlink("private.txt", dir.file("xsxxk.txt").c_str()), 0);
    pty.send("6\n");
    std::string listing = pty.read_until(kPressKeyShown);
    EXPECT_NE(listing.find(c.told), std::string::npos) << listing;
    EXPECT_EQ(listing.find("the operator"), std::string::npos) << listing;
    pty.send("k");
    pty.read_until(kMenuPrompt);
    pty.send("7\n");
    std::string sorted = pty.read_until(kPressKeyShown);
    pty.send("k");
    if (!c.through_link) {  // the save failed: its notice came first, then the listing, which tells it too
      std::string after_failed_save = pty.read_until(kPressKeyShown);
      EXPECT_NE(after_failed_save.find(c.told), std::string::npos) << after_failed_save;
      pty.send("k");
    }
    pty.read_until(kMenuPrompt);
    if (c.through_link) {
      pty.leave();
    } else {
      pty.send("0\n");
      pty.read_until(kPressKeyShown);
      pty.send("k");
      pty.read_until(kPressKeyShown);  // the last try of the store file
      pty.send("k");
      pty.read_until("(Y/N)");
      pty.send("n\n");
      pty.wait();
    }
    EXPECT_EQ(dir.read("private.txt"), "the operator's own\n");
    if (c.through_link) {
      EXPECT_EQ(sorted.find("保存失败"), std::string::npos) << sorted;
      EXPECT_EQ(utf8(dir.read("data/real.txt")), utf8(kZhang + kLi));
    } else {
      // The name itself is a link now: no save replaces it, and the table goes to the snapshot.
      EXPECT_NE(sorted.find("保存失败：xsxxk.txt 未能写入（同名的不是普通文件）"), std::string::npos)
          << sorted;
      EXPECT_EQ(dir.read("data/kept.txt"), kLi + kZhang);
      EXPECT_EQ(utf8(dir.read("newstudk.txt")), utf8(kZhang + kLi));
    }
  }
}

// The folder that the store file's link led to at the start is held: renamed while the program runs, it
// is still where the saves go, and no folder that takes its old name is written.
TEST(Identity, TheHeldFolderIsWrittenWhereverItMoves) {
  TempDir dir;
  mkdir(dir.file("data").c_str(), 0755);
  dir.write("data/real.txt", kLi + kZhang);
  ASSERT_EQ(symlink("data/real.txt", dir.file("xsxxk.txt").c_str()), 0);
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  ASSERT_EQ(rename(dir.file("data").c_str(), dir.file("moved").c_str()), 0);
  mkdir(dir.file("data").c_str(), 0755);
  dir.write("data/real.txt", "another's\n");
  pty.send("7\n");
  std::string told = pty.read_until(kPressKeyShown);
  EXPECT_NE(told.find("注意：xsxxk.txt 所在的目录已被改名或移动，现在是 " + dir.file("moved") +
                      "；本程序仍保存在那里。"),
            std::string::npos)
      << told;
  pty.send("k");
  std::string listing = pty.read_until(kPressKeyShown);
  EXPECT_NE(listing.find("注意：登记表所在的目录已被改名或移动，现在是 " + dir.file("moved")),
            std::string::npos)
      << listing;
  pty.send("k");
  pty.read_until(kMenuPrompt);
  pty.send("7\n");  // said once
  EXPECT_EQ(pty.read_until(kPressKeyShown).find("本程序仍保存在那里"), std::string::npos);
  pty.send("k");
  pty.read_until(kMenuPrompt);
  pty.leave();
  EXPECT_EQ(utf8(dir.read("moved/real.txt")), utf8(kZhang + kLi));
  EXPECT_EQ(dir.read("data/real.txt"), "another's\n");
  EXPECT_FALSE(dir.exists("data/real.txt.bak"));
}

}  // namespace

namespace {

// A save that fails after another program changed the file keeps that version once: every later try (a
// save of another screen, the end of the run, each "是否重试" Y) neither keeps it again nor tells it again.
TEST(OutsideChanges, AFailedSaveKeepsOneOutsideVersionOnceWhateverTheTries) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  PtySession pty(dir, {}, [] { limit_file_size(80); });  // two records do not fit
  std::string shown = pty.read_until(kMenuPrompt);
  dir.write("xsxxk.txt", kZhang + kLi);
  pty.send("2\n1\n1003\n王五\n男\n20\n1999.3.3\n广州\n13700000000\nww@a.cn\n");
  for (int waits = 0; waits < 2; ++waits) {  // kept, then the save failed
    shown += pty.read_until(kPressKeyShown);
    pty.send("k");
  }
  shown += pty.read_until("1-2：");
  pty.send("2\n");
  shown += pty.read_until(kPressKeyShown);  // the listing
  pty.send("k");
  shown += pty.read_until(kMenuPrompt);
  pty.send("7\n");
  for (int waits = 0; waits < 2; ++waits) {  // the sort's save failed, then its listing
    shown += pty.read_until(kPressKeyShown);
    pty.send("k");
  }
  shown += pty.read_until(kMenuPrompt);
  pty.send("0\n");
  shown += pty.read_until(kPressKeyShown);
  pty.send("k");
  for (const char* answer : {"y\n", "n\n"}) {
    for (int waits = 0; waits < 2; ++waits) {  // the store file's try, then the snapshot's
      shown += pty.read_until(kPressKeyShown);
      pty.send("k");
    }
    shown += pty.read_until("(Y/N)");
    pty.send(answer);
  }
  pty.wait();
  const std::string kept = "已被其他程序改动，保存前已把它另存为 xsxxk.txt.bak。";
  size_t told = shown.find(kept);
  EXPECT_NE(told, std::string::npos) << shown;
  EXPECT_EQ(shown.find(kept, told + 1), std::string::npos) << shown;
  EXPECT_EQ(shown.find("另存为", told + kept.size()), std::string::npos) << shown;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"xsxxk.txt", "xsxxk.txt.bak"}));
  EXPECT_EQ(dir.read("xsxxk.txt.bak"), kZhang + kLi);
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
}

// A store file that the program may write but no longer read (another user's, of mode 0622 in a shared
// folder) is not replaced unseen: the old file becomes the backup as it stands, and the screen says so.
TEST(OutsideChanges, AFileThatCannotBeReadIsKeptAsItStandsBeforeItIsReplaced) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang + kLi);
  chmod(dir.file("xsxxk.txt").c_str(), 0666);
  PtySession pty(dir, {}, become_nobody);
  pty.read_until(kMenuPrompt);
  dir.write("xsxxk.txt", kZhang + kLi + kWang);
  chmod(dir.file("xsxxk.txt").c_str(), 0622);
  pty.send("7\n");
  std::string told = pty.read_until(kPressKeyShown);
  EXPECT_NE(told.find("注意：xsxxk.txt 无法读出以作比较，已把原来的文件原样另存为 xsxxk.txt.bak。"),
            std::string::npos)
      << told;
  EXPECT_EQ(dir.read("xsxxk.txt.bak"), kZhang + kLi + kWang);
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
  kill(pty.pid(), SIGKILL);
  pty.wait();
}

}  // namespace
