// The store under faults: a folder that cannot be written, a disk that fills, files far too big, and the
// permission bits and symbolic links a save keeps.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kZhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kWang = record({1003, "王五", "男", 20, "1999.3.3", "广州", "13700000000", "ww@a.cn"});
const std::string kZhangRow =
    " 1001     张三     男    18   2001.1.1   北京       13800000000    zs@a.cn             \n";
const std::string kLiRow =
    " 1002     李四     女    19   2000.2.2   上海       13900000000    ls@a.cn             \n";
const std::string kWangRow =
    " 1003     王五     男    20   1999.3.3   广州       13700000000    ww@a.cn             \n";

// Adding one record: the menu choice, the count, the eight fields, and "2" to leave.
const std::string kAddLi = "2\n1\n1002\n李四\n女\n19\n2000.2.2\n上海\n13900000000\nls@a.cn\n2\n";
const std::string kAddWang = "2\n1\n1003\n王五\n男\n20\n1999.3.3\n广州\n13700000000\nww@a.cn\n2\n";

std::string save_failed(const std::string& why) {
  return "\n保存失败：xsxxk.txt 未能写入（" + why + "），原来的文件保持不变，记录仍在内存中。" + kPressKey;
}
std::string snapshot_failed(const std::string& why) {
  return "\n保存失败：newstudk.txt 未能写入（" + why + "）。" + kPressKey;
}
std::string not_loaded_whole(const std::string& why, int count) {
  return "\n注意：xsxxk.txt " + why + "，已读入 " + std::to_string(count) +
         " 条记录；原文件将在第一次保存前另存为 xsxxk.txt.bak。" + kPressKey;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

long ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

// Adds a record in `folder` of `dir`, where every save fails for `why`: the user is told in one line, the
// listing still shows the table, the old file stays whole, no temporary file is left, the end is normal.
void expect_failed_saves(const TempDir& dir, const std::string& folder, const std::function<void()>& in_child,
                         const std::string& why) {
  Result r = run_piped(dir, kAddLi + "0\n", {}, in_child);
  EXPECT_EQ(r.exit_code, 1);  // what was typed is lost, and the exit code says so
  // At the end the table gets one more try before the snapshot.
  EXPECT_EQ(r.out, kMainMenu + kCountBox + kFieldPrompts + save_failed(why) + kMoreBox + kListHead +
                       kZhangRow + kLiRow + kPressKey + kMainMenu + kPressKey + save_failed(why) +
                       snapshot_failed(why) + kAllLost);
  EXPECT_EQ(dir.read(folder + "xsxxk.txt"), kZhang);
  EXPECT_FALSE(dir.exists(folder + ".xsxxk.txt.tmp"));
  EXPECT_FALSE(dir.exists(folder + ".newstudk.txt.tmp"));
  EXPECT_FALSE(dir.exists(folder + "newstudk.txt"));
}

TEST(Fault, AFolderThatCannotBeWrittenFailsEverySaveAndKeepsTheTable) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  chmod(dir.path().c_str(), 0555);
  expect_failed_saves(dir, "", become_nobody, "没有访问权限");
}

// A write that fails part-way, as on a disk that fills: the new table is larger than the file size limit.
TEST(Fault, AWriteCutShortFailsTheSaveAndKeepsTheTable) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  expect_failed_saves(
      dir, "", [] { limit_file_size(80); }, "文件超出大小限制");
}

TEST(Fault, AFullDiskFailsTheSaveAndKeepsTheTable) {
  TempDir dir;
  std::string disk = dir.file("disk");
  mkdir(disk.c_str(), 0777);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k,mode=0777") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  dir.write("disk/xsxxk.txt", kZhang);
  int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
  static const char block[4096] = {};
  while (write(filler, block, sizeof block) > 0) {
  }
  ASSERT_EQ(errno, ENOSPC);
  close(filler);
  expect_failed_saves(
      dir, "disk/",
      [] {
        if (chdir("disk") != 0) _exit(126);
      },
      "磁盘空间不足");
}

// A save that needs a backup it cannot make says why and what to do, and writes nothing.
TEST(Fault, ABackupThatCannotBeMadeSaysWhyAndWhatToDo) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  const std::string cut_short = kZhang + gbk("1003\n王五\n");  // does not load whole: a backup is due
  dir.write("xsxxk.txt", cut_short);
  chmod(dir.file("xsxxk.txt").c_str(), 0666);
  chmod(dir.path().c_str(), 0555);
  Result r = run_piped(dir, "7\n0\n", {}, become_nobody);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("\n保存失败：保存前需把 xsxxk.txt 另存为 xsxxk.txt.bak，但未能另存（没有访问权限），"
                       "原来的文件保持不变，记录仍在内存中。请取得该目录的写入权限后再保存。"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("xsxxk.txt"), cut_short);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"xsxxk.txt"});
}

// A store file that cannot be written, beside a snapshot that can: the end of the run says that the
// changes are in the snapshot alone, and the snapshot holds them.
TEST(Fault, TheEndOfARunTellsWhichFileHoldsTheChanges) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  chmod(dir.file("xsxxk.txt").c_str(), 0444);
  Result r = run_piped(dir, kAddLi + "0\n", {}, become_nobody);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(
      r.out.ends_with(kPressKey + save_failed("没有访问权限") +
                      "\n注意：xsxxk.txt 未能写入，上次保存以后的改动只在 newstudk.txt 中；下次启动前请用 "
                      "newstudk.txt 替换 xsxxk.txt，否则这些改动不会被读入。"))
      << r.out;
  EXPECT_EQ(r.out.find("都未能写入"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
  EXPECT_EQ(utf8(dir.read("newstudk.txt")), utf8(kZhang + kLi));
}

// At a terminal, a run whose changes would be lost offers to try again; each try saves the store file
// and the snapshot afresh, and the exit code tells that not everything is on disk.
TEST(Fault, WhenNothingCanBeWrittenAtTheEndTheUserMayTryAgain) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  PtySession pty(dir, {}, [] { limit_file_size(80); });
  pty.read_until(kMenuPrompt);
  pty.send("2\n1\n1002\n李四\n女\n19\n2000.2.2\n上海\n13900000000\nls@a.cn\n");
  pty.read_until(kPressKeyShown);  // the save failed
  pty.send("k");
  pty.read_until("1-2：");
  pty.send("2\n");
  pty.read_until(kPressKeyShown);  // the listing
  pty.send("k");
  pty.read_until(kMenuPrompt);
  pty.send("0\n");
  pty.read_until(kPressKeyShown);  // after every choice, 0 too
  pty.send("k");
  for (int tries = 0; tries < 2; ++tries) {
    pty.read_until(kPressKeyShown);  // the store file's last try
    pty.send("k");
    pty.read_until(kPressKeyShown);  // the snapshot
    pty.send("k");
    std::string end = pty.read_until("(Y/N)");
    EXPECT_NE(end.find(on_terminal(kAllLost)), std::string::npos) << end;
    pty.send(tries == 0 ? "y\n" : "n\n");
  }
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
}

// The record whose save failed is in the next save that succeeds.
TEST(Fault, AfterAFailedSaveTheNextSaveWritesTheWholeTable) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang + kLi);
  Result r = run_piped(dir, kAddWang + "4\n1\n1001\nn\n0\n", {}, [] { limit_file_size(120); });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kCountBox + kFieldPrompts + save_failed("文件超出大小限制") + kMoreBox +
                       kListHead + kZhangRow + kLiRow + kWangRow + kPressKey + kMainMenu + kDeleteMenu +
                       "请输入删除的学生学号：删除成功！是否继续删除【Y/N】" + kListHead + kLiRow + kWangRow +
                       kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kLi + kWang));
  EXPECT_EQ(utf8(dir.read("newstudk.txt")), utf8(kLi + kWang));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
}

// Loads whatever the size (the times are shown, not judged: a busy machine may take long), and keeps the
// original as the backup when it first saves.
struct BigStart {
  Result start, first_save;
  long start_ms, first_save_ms;
};
BigStart start_and_sort(const TempDir& dir, const std::string& content) {
  dir.write("xsxxk.txt", content);
  BigStart big;
  auto started = std::chrono::steady_clock::now();
  big.start = run_piped(dir, "0\n");
  big.start_ms = ms_since(started);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));  // no backup before a save
  started = std::chrono::steady_clock::now();
  big.first_save = run_piped(dir, "7\n0\n");
  big.first_save_ms = ms_since(started);
  EXPECT_EQ(big.start.exit_code, 0);
  EXPECT_EQ(big.first_save.exit_code, 0);
  EXPECT_TRUE(dir.read("xsxxk.txt.bak") == content) << "the backup is not the original file";
  EXPECT_EQ(dir.read("newstudk.txt"), dir.read("xsxxk.txt"));
  EXPECT_EQ(run_piped(dir, "0\n").out, kMainMenu + kPressKey);  // what was saved loads back whole
  return big;
}

TEST(Fault, AStoreFileOfAHundredThousandRecordsLoadsItsFirstForty) {
  TempDir dir;
  std::string content, first_forty;
  for (int i = 1; i <= 100000; ++i) {
    char text[96];
    std::snprintf(text, sizeof text, "%d\nname%d\nm\n%d\n2000.1.1\naddr\n138%d\nm%d@a.cn\n", i, i % 10000,
                  i % 90, i, i);
    content += text;
    if (i == 40) first_forty = content;
  }
  BigStart big = start_and_sort(dir, content);
  std::cout << "[ figures  ] " << content.size() << " bytes of 100000 records: start-up " << big.start_ms
            << " ms, first save " << big.first_save_ms << " ms\n";
  EXPECT_TRUE(big.start.out.starts_with(not_loaded_whole("中的记录超过 40 条", 40) + kMainMenu))
      << big.start.out;
  EXPECT_EQ(dir.read("xsxxk.txt"), first_forty);
}

TEST(Fault, AStoreFileOfFiftyMebibytesOfRandomBytesLoadsAtMostForty) {
  TempDir dir;
  std::mt19937_64 random(6);
  std::string content(50 << 20, '\0');
  for (size_t at = 0; at < content.size(); at += 8) {
    uint64_t bytes = random();
    std::memcpy(&content[at], &bytes, 8);
  }
  BigStart big = start_and_sort(dir, content);
  std::cout << "[ figures  ] 50 MiB of random bytes: start-up " << big.start_ms << " ms, first save "
            << big.first_save_ms << " ms\n";
  EXPECT_TRUE(big.start.out.starts_with("\n注意：xsxxk.txt ")) << big.start.out.substr(0, 300);
  std::string saved = dir.read("xsxxk.txt");
  size_t lines = std::count(saved.begin(), saved.end(), '\n');
  EXPECT_EQ(lines % 8, 0u);
  EXPECT_LE(lines / 8, 40u);
}

// A store file longer than the cap loads what its first MiB holds, says so, and is kept as the backup
// before the first save.
TEST(Fault, AStoreFileLongerThanAMebibyteDoesNotLoadWhole) {
  TempDir dir;
  std::string long_file = kZhang + kLi;
  long_file.resize((size_t{1} << 20) + 1, '\n');
  dir.write("xsxxk.txt", long_file);
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with(not_loaded_whole("超过 1 MiB", 2) + kMainMenu)) << r.out.substr(0, 400);
  EXPECT_TRUE(dir.read("xsxxk.txt.bak") == long_file) << "the backup is not the original file";
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
}

// A number written otherwise than the program writes it is read as always, and the first save keeps the
// original as a backup and says so, once; line ends and blanks decide nothing.
TEST(Fault, ANumberWrittenOtherwiseIsKeptAsABackupByTheFirstSave) {
  const std::string kept =
      "\n注意：xsxxk.txt 中有数字的写法与本程序不同（如 0042、+1001），保存前已把原文件另存为 "
      "xsxxk.txt.bak。";
  struct Case {
    const char* what;
    std::string file;
    std::string saved;  // the store file after the saves
    bool kept;
  } cases[] = {
      {"leading zeros", gbk("0042\n张三\n男\n018\n2001.1.1\n北京\n13800000000\nzs@a.cn\n"),
       record({42, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}), true},
      {"a plus sign", gbk("+1001\n张三\n男\n18\n2001.1.1\n北京\n13800000000\nzs@a.cn\n"), kZhang, true},
      {"minus zero", gbk("1001\n张三\n男\n-0\n2001.1.1\n北京\n13800000000\nzs@a.cn\n"),
       record({1001, "张三", "男", 0, "2001.1.1", "北京", "13800000000", "zs@a.cn"}), true},
      {"line ends and blanks", gbk("  1001\r\n张三\r\n男\r\n\t18 \r\n2001.1.1\n北京\n13800000000\nzs@a.cn\n"),
       kZhang, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", c.file);
    Result r = run_piped(dir, "7\n7\n0\n");  // two saves
    EXPECT_EQ(r.exit_code, 0);
    size_t told = r.out.find(kept);
    EXPECT_EQ(told != std::string::npos, c.kept) << r.out;
    if (told != std::string::npos) {
      EXPECT_EQ(r.out.find(kept, told + 1), std::string::npos) << r.out;
    }
    EXPECT_EQ(dir.exists("xsxxk.txt.bak"), c.kept);
    if (c.kept) {
      EXPECT_EQ(dir.read("xsxxk.txt.bak"), c.file);
    }
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(c.saved));
  }
}

const std::string kTwoUnsorted = kLi + kZhang;
const std::string kTwoSorted = kZhang + kLi;

TEST(Fault, ASaveKeepsThePermissionBitsOfTheStoreFile) {
  for (mode_t mode : {0600, 0640, 0604, 0444, 02660}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    TempDir dir;
    dir.write("xsxxk.txt", kTwoUnsorted);
    chmod(dir.file("xsxxk.txt").c_str(), mode);
    EXPECT_EQ(run_piped(dir, "7\n0\n").exit_code, 0);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kTwoSorted));
    EXPECT_EQ(mode_of(dir.file("xsxxk.txt")) & 07777, mode);
  }
}

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* entry = readdir(d))
      if (std::string name = entry->d_name; name != "." && name != "..") names.push_back(name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Fault, ASaveThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  struct Link {
    std::string name, target;
    bool absolute = false;  // the target is given from the root, through the test's folder
  };
  struct Case {
    const char* how;
    std::vector<Link> links;
    std::vector<std::string> in_data;  // the target's folder afterwards
  } cases[] = {
      {"a relative link", {{"xsxxk.txt", "data/real.txt"}}, {"real.txt"}},
      {"an absolute link", {{"xsxxk.txt", "data/real.txt", true}}, {"real.txt"}},
      {"a link to a link", {{"xsxxk.txt", "data/hop"}, {"data/hop", "real.txt"}}, {"hop", "real.txt"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.how);
    TempDir dir;
    mkdir(dir.file("data").c_str(), 0755);
    dir.write("data/real.txt", kTwoUnsorted);
    for (Link& link : c.links) {
      if (link.absolute) link.target = dir.file(link.target);
      ASSERT_EQ(symlink(link.target.c_str(), dir.file(link.name).c_str()), 0);
    }
    EXPECT_EQ(run_piped(dir, "7\n0\n").exit_code, 0);
    EXPECT_EQ(utf8(dir.read("data/real.txt")), utf8(kTwoSorted));
    for (const Link& link : c.links) {
      char target[4096];
      ssize_t n = readlink(dir.file(link.name).c_str(), target, sizeof target);
      EXPECT_EQ(std::string(target, n > 0 ? n : 0), link.target)
          << link.name << " is no longer the same link";
    }
    EXPECT_EQ(entries(dir.file("data")), c.in_data);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"data", "newstudk.txt", "xsxxk.txt"}));
  }
}

}  // namespace
