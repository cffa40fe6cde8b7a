// The register's folder removed, or its medium pulled out, while the program runs: the screens say so
// truly, a try that can succeed is offered, one that cannot is not, and what was typed is kept: in the
// store file once the medium is back, else in a rescue copy in the user's home folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/files.h"
#include "support/media.h"

namespace {

const std::string kZhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kWang = record({1003, "王五", "男", 20, "1999.3.3", "广州", "13700000000", "ww@a.cn"});
const std::string kAddLi = "2\n1\n1002\n李四\n女\n19\n2000.2.2\n上海\n13900000000\nls@a.cn\n";

const std::string kMediumGone = "所在的存储介质已断开（U 盘被拔出或网络中断：";

// The one rescue copy in `home`, which the test fails without.
std::string rescue_copy(const TempDir& home) {
  std::vector<std::string> names = home.names();
  EXPECT_EQ(names.size(), 1u);
  if (names.size() != 1) return {};
  EXPECT_TRUE(names[0].starts_with("xsxxk-rescue-") && names[0].ends_with(".txt")) << names[0];
  struct stat st {};
  EXPECT_EQ(stat(home.file(names[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  return names[0];
}

// The end of a run at a terminal, from the main menu: 0, then a key at each wait until the program asks
// (Y/N) or ends; returns what it showed.
std::string end_the_run(PtySession& pty, int waits) {
  pty.send("0\n");
  std::string shown;
  for (int i = 0; i <= waits; ++i) {
    shown += pty.read_until(kPressKeyShown);
    pty.send("k");
  }
  return shown;
}

// The folder that holds the register, removed (or moved to another disk, which copies and removes it):
// every line says the folder is gone, no try is offered, and the table is written as a rescue copy.
TEST(FolderGone, ARemovedFolderIsToldAndTheTableGoesToARescueCopy) {
  TempDir home, folder;
  folder.write("xsxxk.txt", kZhang);
  PtySession pty(folder, {"HOME=" + home.path()});
  pty.read_until(kMenuPrompt);
  remove_tree(folder.path());
  pty.send(kAddLi);
  std::string save = pty.read_until(kPressKeyShown);
  EXPECT_NE(
      save.find("保存失败：xsxxk.txt 所在的目录 " + folder.path() + " 已不存在（被删除，或移到了别的磁盘）"),
      std::string::npos)
      << save;
  EXPECT_EQ(save.find("文件不存在"), std::string::npos) << save;
  EXPECT_EQ(save.find("原来的文件保持不变"), std::string::npos) << save;
  pty.send("k");
  pty.read_until("1-2：");
  pty.send("2\n");
  std::string listing = pty.read_until(kPressKeyShown);
  EXPECT_NE(listing.find("注意：登记表所在的目录 " + folder.path() + " 已不存在"), std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("将在下次保存时重新写入"), std::string::npos) << listing;
  pty.send("k");
  pty.read_until(kMenuPrompt);
  std::string end = end_the_run(pty, 2);  // after 0, the last save, the snapshot
  end += pty.read_until("再把它改名为 xsxxk.txt。");
  int status = pty.wait();  // no try is offered
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  std::string name = rescue_copy(home);
  EXPECT_NE(end.find("为免丢失，这 2 条记录已另存为 " + home.file(name)), std::string::npos) << end;
  if (!name.empty()) {
    EXPECT_EQ(utf8(home.read(name)), utf8(kZhang + kLi));
  }
}

// Through pipes: a folder where neither file can be written leaves the table in a rescue copy in the
// user's own home folder, and in no folder of another's.
TEST(FolderGone, WhenNeitherFileCanBeWrittenTheTableGoesToTheUsersHome) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  for (bool own_home : {true, false}) {
    SCOPED_TRACE(own_home ? "the user's home" : "another's home");
    TempDir home, dir;
    if (own_home) {
      ASSERT_EQ(chown(home.path().c_str(), kNobody, kNobody), 0);
    }
    dir.write("xsxxk.txt", kZhang);
    ASSERT_EQ(chmod(dir.file("xsxxk.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    Result r = run_piped(dir, kAddLi + "0\n", {"HOME=" + home.path()}, become_nobody);
    EXPECT_EQ(r.exit_code, 1);
    if (!own_home) {
      EXPECT_TRUE(r.out.ends_with(kAllLost)) << r.out;
      EXPECT_EQ(home.names(), std::vector<std::string>{});
      continue;
    }
    std::string name = rescue_copy(home);
    EXPECT_TRUE(r.out.ends_with(
        "\n注意：xsxxk.txt 和 newstudk.txt 都未能写入；为免丢失，这 2 条记录已另存为 " + home.file(name) +
        "（只有你能读）。要恢复它们：把这个文件复制到登记表所在的目录，先把那里原有的 "
        "xsxxk.txt（如果有）改名留存，再把它改名为 xsxxk.txt。"))
        << r.out;
    if (!name.empty()) {
      EXPECT_EQ(utf8(home.read(name)), utf8(kZhang + kLi));
    }
  }
}

// A USB stick pulled out and put back at the same place: the lines say the medium is gone, the end of the
// run keeps the table in a rescue copy and offers to try again, and the try, once the stick is back,
// saves there.
TEST(FolderGone, AStickPulledOutAndPutBackIsSavedAgainWhenTriedAgain) {
  TempDir home, dir;
  Medium stick(MediumKind::exfat, dir.path());
  if (!stick.unavailable().empty()) GTEST_SKIP() << stick.unavailable();
  dir.write("xsxxk.txt", kZhang);
  PtySession pty(dir, {"HOME=" + home.path()});
  pty.read_until(kMenuPrompt);
  sync();  // the file is on the stick, as one that was saved a while ago
  stick.pull_out();
  pty.send(kAddLi);
  std::string save = pty.read_until(kPressKeyShown);
  EXPECT_NE(save.find("保存失败：xsxxk.txt " + kMediumGone + dir.path() + "）"), std::string::npos) << save;
  EXPECT_EQ(save.find("系统错误"), std::string::npos) << save;
  pty.send("k");
  pty.read_until("1-2：");
  pty.send("2\n");
  std::string listing = pty.read_until(kPressKeyShown);
  EXPECT_NE(listing.find("注意：登记表" + kMediumGone), std::string::npos) << listing;
  pty.send("k");
  pty.read_until(kMenuPrompt);
  std::string end = end_the_run(pty, 2);  // after 0, the last save, the snapshot
  end += pty.read_until("(Y/N)");
  EXPECT_NE(end.find("为免丢失，这 2 条记录已另存为 " + home.path()), std::string::npos) << end;
  ASSERT_EQ(stick.put_back(), "");
  pty.send("y\n");
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kZhang + kLi));
  EXPECT_EQ(utf8(dir.read("newstudk.txt")), utf8(kZhang + kLi));
  std::string name = rescue_copy(home);
  ASSERT_NE(name, "");
  EXPECT_EQ(utf8(home.read(name)), utf8(kZhang + kLi));
}

// The medium back mid-run (a stick put back, a network folder reached again), on each medium: the register
// is locked there again, and the next save goes on there when the store file is the one the program last
// saved, and keeps it first as a file changed from outside when another computer changed it.
TEST(FolderGone, AfterTheStickIsBackTheNextSaveGoesOnThere) {
  std::string skipped;
  for (MediumKind kind : kAllMedia)
    for (bool changed : {false, true}) {
      SCOPED_TRACE(changed ? "changed meanwhile" : "as it was");
      SCOPED_TRACE(medium_name(kind));
      TempDir dir;
      Medium stick(kind, dir.path());
      if (!stick.unavailable().empty()) {
        if (!changed) skipped.append(medium_name(kind)).append(": ").append(stick.unavailable()).append("; ");
        continue;
      }
      dir.write("xsxxk.txt", kZhang);
      PtySession pty(dir);
      pty.read_until(kMenuPrompt);
      ASSERT_TRUE(lock_file_named(dir.path()));
      sync();
      stick.pull_out();
      pty.send("7\n");  // sorting saves, and fails
      EXPECT_NE(pty.read_until(kPressKeyShown).find(kMediumGone), std::string::npos);
      pty.send("k");
      pty.read_until(kPressKeyShown);  // the listing
      pty.send("k");
      pty.read_until(kMenuPrompt);
      ASSERT_EQ(stick.put_back(), "");
      if (changed) dir.write("xsxxk.txt", kWang);
      pty.send(kAddLi);
      std::string save;
      if (changed) {
        save = pty.read_until(kPressKeyShown);
        EXPECT_NE(save.find("注意：xsxxk.txt 已被其他程序改动，保存前已把它另存为 xsxxk.txt.bak。"),
                  std::string::npos)
            << save;
        pty.send("k");
      }
      save += pty.read_until("1-2：");
      EXPECT_EQ(save.find("保存失败"), std::string::npos) << save;
      pty.send("2\n");
      pty.read_until(kPressKeyShown);  // the listing
      pty.send("k");
      pty.read_until(kMenuPrompt);
      // The register is locked again where it is back: a second program is kept out.
      Result second = run_piped(dir, "0\n");
      EXPECT_EQ(second.exit_code, 1);
      EXPECT_TRUE(refused_by_running(second.err, "root")) << second.err;
      EXPECT_EQ(pty.leave(), 0);
      EXPECT_FALSE(dir.exists(".xsxxk.txt.lock"));
      EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kZhang + kLi));
      EXPECT_EQ(dir.exists("xsxxk.txt.bak"), changed);
      if (changed) {
        EXPECT_EQ(dir.read("xsxxk.txt.bak"), kWang);
      }
    }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
