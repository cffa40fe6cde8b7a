// The import reads its file through the file system's seam, with the name as it was given: a test can
// make that read fail, and sees the name the system call gets.
#include "app/import_csv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "store/file_system.h"
#include "support/files.h"
#include "support/installed_file_system.h"

namespace {

// The real calls, but every read fails, and the names opened are kept.
class FailingReads final : public InstalledFileSystem {
 public:
  int open_to_read(const std::string& path, Handle& file, FileStatus& st) override {
    opened.push_back(path);
    return ForwardingFileSystem::open_to_read(path, file, st);
  }
  int read(Handle, char*, size_t, size_t& got) override {
    got = 0;
    return EIO;
  }

  std::vector<std::string> opened;
};

TEST(ImportCsv, ReadsItsFileThroughTheSeamByTheNameGiven) {
  char folder[] = "/tmp/qingtong-import-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  struct Removed {  // however the test ends
    std::string path;
    ~Removed() {
      EXPECT_EQ(chdir("/"), 0);
      remove_tree(path);
    }
  } removed{folder};
  ASSERT_EQ(chdir(folder), 0);
  const std::string name = "学生/班级.csv";  // GBK bytes, as the program holds its text
  ASSERT_EQ(mkdir("学生", 0700), 0);
  std::ofstream(name, std::ios::binary) << "1001,张三,男,18,2001.1.1,北京,138,zs@a.cn\n";
  {
    FailingReads reads;
    EXPECT_EQ(import_csv(ImportOptions{name.c_str()}), 1);
    ASSERT_FALSE(reads.opened.empty());
    EXPECT_EQ(reads.opened.back(), name);
  }
  EXPECT_NE(access("xsxxk.txt", F_OK), 0) << "nothing is written when the file cannot be read";
}

}  // namespace
