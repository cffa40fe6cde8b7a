// The register where school offices keep it: a USB stick (FAT, exFAT), a Windows disk (NTFS) and a network
// folder (sshfs), each a FUSE medium over a small image or a share of the test's own. Every save works
// there as on a local disk, whatever the medium lacks (permission bits, second names, an exclusive rename).
#include <gtest/gtest.h>

#include <string>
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

}  // namespace
