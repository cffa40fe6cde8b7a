// The register where school offices keep it: a USB stick (FAT, exFAT), a Windows disk (NTFS) and a network
// folder (sshfs), each a FUSE medium over a small image or a share of the test's own. Every save works
// there as on a local disk, whatever the medium lacks (permission bits, second names, an exclusive rename).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "support/media.h"

namespace {

const std::string kZhang = record({1002, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1001, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

// A UTF-8 store file is kept as its backup before the first save writes it in GBK: a backup and a save on
// each medium, with what it lacks (FAT: no bits, no owners, no links; exFAT: no links).
TEST(Media, ASaveThatKeepsABackupWorksOnEveryMedium) {
  std::string skipped;
  for (MediumKind kind : kAllMedia) {
    SCOPED_TRACE(medium_name(kind));
    TempDir dir;
    Medium medium(kind, dir.path());
    if (!medium.unavailable().empty()) {
      skipped.append(medium_name(kind)).append(": ").append(medium.unavailable()).append("; ");
      continue;
    }
    dir.write("xsxxk.txt", utf8(kZhang + kLi));
    Result r = run_piped(dir, "7\n0\n");  // sorting saves
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.find("保存失败"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("xsxxk.txt"), kLi + kZhang);
    EXPECT_EQ(dir.read("xsxxk.txt.bak"), utf8(kZhang + kLi));
    EXPECT_EQ(dir.read("newstudk.txt"), kLi + kZhang);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt", "xsxxk.txt.bak"}));
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// What a medium left behind: its mount, a loop device over its image, a process (FUSE, sshd) that names
// it, its own folder.
std::string left_behind(const std::string& mount_point, const std::string& folder) {
  std::string left;
  struct stat here {
  }, parent{};
  if (stat(mount_point.c_str(), &here) != 0 || stat((mount_point + "/..").c_str(), &parent) != 0 ||
      here.st_dev != parent.st_dev)
    left += "a mount or a dead one; ";
  std::error_code ignored;
  for (const auto& device : std::filesystem::directory_iterator("/sys/block", ignored)) {
    std::ifstream backing(device.path() / "loop" / "backing_file");
    std::string file;
    if (std::getline(backing, file) && file.rfind(folder + "/", 0) == 0)
      left += device.path().filename().string() + "; ";
  }
  for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
    std::ifstream cmdline(process.path() / "cmdline", std::ios::binary);
    std::string words((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    if (words.find(folder + "/") != std::string::npos || words.find(mount_point + '\0') != std::string::npos)
      left += "process " + process.path().filename().string() + "; ";
  }
  if (access(folder.c_str(), F_OK) == 0) left += "its folder; ";
  return left;
}

// A test killed midway (a guard's SIGKILL) runs no destructor: the medium is still taken down, its mount
// gone, its loop devices freed, its folder removed, even after the stick was pulled out and put back.
TEST(Media, ATestKilledMidwayLeavesNoMountNorLoopDevice) {
  std::string skipped;
  for (MediumKind kind : kAllMedia) {
    SCOPED_TRACE(medium_name(kind));
    TempDir dir;
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    pid_t test = fork();
    if (test == 0) {
      close(told[0]);
      Medium medium(kind, dir.path());
      std::string line = medium.unavailable().empty() ? medium.folder() : "-" + medium.unavailable();
      if (line[0] != '-') {
        medium.pull_out();
        if (std::string failed = medium.put_back(); !failed.empty()) line = "-" + failed;
      }
      line += "\n";
      if (write(told[1], line.data(), line.size()) < 0) _exit(1);
      pause();  // killed here, holding the medium
      _exit(0);
    }
    close(told[1]);
    std::string line;
    char c;
    while (read(told[0], &c, 1) == 1 && c != '\n') line += c;
    close(told[0]);
    kill(test, SIGKILL);
    waitpid(test, nullptr, 0);
    if (line.empty() || line[0] == '-') {
      skipped.append(medium_name(kind))
          .append(": ")
          .append(line.empty() ? "the medium's process ended" : line.substr(1))
          .append("; ");
      continue;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string left;
    while (!(left = left_behind(dir.path(), line)).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(left, "");
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
