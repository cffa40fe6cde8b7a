// One program at a time in a folder: a second start while the first runs is refused and touches nothing,
// and once the first has ended, however it ended, the program starts again with nothing left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kUnsorted = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}) +
                              record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kSorted = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                            record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

struct stat status_of(const TempDir& dir, const char* name) {
  struct stat st {};
  EXPECT_EQ(stat(dir.file(name).c_str(), &st), 0);
  return st;
}

TEST(Instances, ASecondStartIsRefusedUntilTheFirstEndsHoweverItEnds) {
  struct Ending {
    const char* how;
    bool killed;
    std::vector<std::string> left;  // the folder once the first has ended
  } endings[] = {{"through the menu", false, {"newstudk.txt", "xsxxk.txt"}},
                 {"killed", true, {kLockFile, "xsxxk.txt"}}};  // stale: the next start takes it over
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.how);
    TempDir dir;
    dir.write("xsxxk.txt", kUnsorted);
    PtySession first(dir);
    first.read_until(kMenuPrompt);
    ASSERT_TRUE(lock_file_named(dir.path()));
    struct stat before = status_of(dir, "xsxxk.txt");

    Result second = run_piped(dir, "7\n0\n");  // it would sort and save, and write the snapshot
    EXPECT_NE(second.exit_code, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(refused_by_running(second.err, "root")) << second.err;
    struct stat after = status_of(dir, "xsxxk.txt");
    EXPECT_EQ(after.st_ino, before.st_ino) << "the store file was replaced";
    EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                after.st_mtim.tv_nsec == before.st_mtim.tv_nsec)
        << "the store file was written";
    EXPECT_EQ(dir.read("xsxxk.txt"), kUnsorted);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{kLockFile, "xsxxk.txt"}));

    if (ending.killed) {
      kill(first.pid(), SIGKILL);
    } else {
      first.send("0\n");
      first.read_until(kPressKeyShown);
      first.send("k");
    }
    first.wait();
    EXPECT_EQ(dir.names(), ending.left);

    Result next = run_piped(dir, "7\n0\n");
    EXPECT_EQ(next.exit_code, 0);
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kSorted));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
  }
}

TEST(Instances, ProgramsInDifferentFoldersRunSideBySide) {
  TempDir one, other;
  PtySession first(one);
  first.read_until(kMenuPrompt);
  other.write("xsxxk.txt", kUnsorted);
  Result second = run_piped(other, "7\n0\n");
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(utf8(other.read("xsxxk.txt")), utf8(kSorted));
}

}  // namespace
