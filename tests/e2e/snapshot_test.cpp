// The snapshot newstudk.txt may be the only copy of a run's changes: a run that could not write the store
// file leaves them there alone. The next run keeps such a snapshot before it replaces it, never writes the
// snapshot over a backup, and never makes the snapshot a file its owner cannot write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kZhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kWang = record({1003, "王五", "男", 20, "1999.3.3", "广州", "13700000000", "ww@a.cn"});
const std::string kAddLi = "2\n1\n1002\n李四\n女\n19\n2000.2.2\n上海\n13900000000\nls@a.cn\n";

const std::string kKept =
    "注意：newstudk.txt 比 xsxxk.txt 新，内容也不同，可能是上次运行未能写入 xsxxk.txt "
    "时只留在其中的改动；已把它另存为 newstudk.txt.bak。";

// Sets the file's modification time `seconds` from now.
void age(const TempDir& dir, const char* name, int seconds) {
  timeval now{};
  gettimeofday(&now, nullptr);
  timeval times[2] = {now, now};
  times[0].tv_sec += seconds;
  times[1].tv_sec += seconds;
  ASSERT_EQ(utimes(dir.file(name).c_str(), times), 0);
}

// The whole fault: one run cannot write the store file and leaves its record in the snapshot alone; the
// next run, once the file can be written again, keeps that snapshot before its end replaces it.
TEST(Snapshot, TheOnlyCopyOfARunsChangesIsKeptByTheNextRun) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  ASSERT_EQ(chmod(dir.file("xsxxk.txt").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  Result first = run_piped(dir, kAddLi + "0\n", {}, become_nobody);
  ASSERT_EQ(first.exit_code, 1);
  ASSERT_EQ(utf8(dir.read("newstudk.txt")), utf8(kZhang + kLi));
  ASSERT_EQ(chmod(dir.file("xsxxk.txt").c_str(), 0644), 0);
  Result next = run_piped(dir, "0\n");
  EXPECT_EQ(next.exit_code, 0);
  EXPECT_TRUE(next.out.starts_with("\n" + kKept + kPressKey + kMainMenu)) << next.out;
  EXPECT_EQ(utf8(dir.read("newstudk.txt.bak")), utf8(kZhang + kLi));
  EXPECT_EQ(dir.read("newstudk.txt"), kZhang);
  EXPECT_EQ(run_piped(dir, "0\n").out, kMainMenu + kPressKey);  // kept once, and said once
}

// Only a snapshot written after the store file and different from it is kept: a run killed midway
// leaves an older one, and a run that ended well one that holds what the store file holds.
TEST(Snapshot, OnlyASnapshotNewerThanTheStoreFileAndDifferentIsKept) {
  struct Case {
    const char* what;
    bool store_file;  // else none
    std::string snapshot;
    int snapshot_age;  // seconds from now; the store file's is -10
    bool kept;
  } cases[] = {
      {"newer and different", true, kZhang + kLi, 0, true},
      {"older and different", true, kZhang + kLi, -20, false},
      {"newer and the same", true, kZhang, 0, false},
      {"no store file", false, kLi, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.store_file) {
      dir.write("xsxxk.txt", kZhang);
      age(dir, "xsxxk.txt", -10);
    }
    dir.write("newstudk.txt", c.snapshot);
    age(dir, "newstudk.txt", c.snapshot_age);
    Result r = run_piped(dir, "0\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.find("newstudk.txt 比 xsxxk.txt 新") != std::string::npos, c.kept) << r.out;
    EXPECT_EQ(dir.exists("newstudk.txt.bak"), c.kept);
    if (c.kept) {
      EXPECT_EQ(dir.read("newstudk.txt.bak"), c.snapshot);
    }
  }
}

// newstudk.txt as a link to a backup of the register's: the backup is never written over (nor kept as a
// backup of its own); the end of the run says why the snapshot was not written.
TEST(Snapshot, ASnapshotNameThatLeadsToABackupIsRefused) {
  for (const char* backup : {"xsxxk.txt.bak", "xsxxk.txt.bak.3"}) {
    SCOPED_TRACE(backup);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    dir.write(backup, kWang);
    ASSERT_EQ(symlink(backup, dir.file("newstudk.txt").c_str()), 0);
    Result r = run_piped(dir, kAddLi + "0\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(
        r.out.ends_with("\n保存失败：newstudk.txt 未能写入（这个名字指向 xsxxk.txt 的一个备份，"
                        "本程序从不改写备份）。" +
                        kPressKey))
        << r.out;
    EXPECT_EQ(dir.read(backup), kWang);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kZhang + kLi));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt", backup}));
  }
}

// A read-only store file gives the snapshot its read bits, never its lack of the owner's write bit: the
// next run can write the snapshot again.
TEST(Snapshot, ItsOwnerMayAlwaysWriteTheSnapshot) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(dir.file("xsxxk.txt").c_str(), kNobody, kNobody), 0);
  for (mode_t store_mode : {0444, 0400}) {
    SCOPED_TRACE("store file " + std::to_string(store_mode));
    ASSERT_EQ(chmod(dir.file("xsxxk.txt").c_str(), store_mode), 0);
    for (int run = 0; run < 2; ++run) EXPECT_EQ(run_piped(dir, "0\n", {}, become_nobody).exit_code, 0);
    struct stat snapshot {};
    ASSERT_EQ(stat(dir.file("newstudk.txt").c_str(), &snapshot), 0);
    EXPECT_EQ(snapshot.st_mode & 0777, store_mode | 0200);
  }
}

}  // namespace
