// Every way a save can fail, one step of the file calls at a time: what the user is told, which files
// remain, and whether the table still counts as in step with the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../store/faulty_file_system.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/store_file.h"
#include "support/installed_file_system.h"

namespace {

const std::string kOld = "1001\n张三\n男\n18\n2001.1.1\n北京\n13800000000\nzs@a.cn\n";
const std::string kNew = "1001\n张三\n男\n19\n2001.1.1\n北京\n13800000000\nzs@a.cn\n";

const std::string kPressKey = "\n\n按任意键继续！\n";
std::string failed(const std::string& why) {
  return "\n保存失败：xsxxk.txt 未能写入（" + why + "），原来的文件保持不变，记录仍在内存中。" + kPressKey;
}
std::string not_durable(const std::string& why) {
  return "\n注意：xsxxk.txt 已保存，但所在目录未能同步（" + why + "），突然断电时这次保存可能丢失。" +
         kPressKey;
}

// Each case in a fresh folder whose store file holds kOld, with the table changed to kNew.
class SaveFailures : public testing::Test {
 protected:
  void start() {
    char name[] = "/tmp/qingtong-save-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    settle_store_files();  // the store's folder is this test's
    std::ofstream("xsxxk.txt", std::ios::binary) << kOld;
    std::memset(s, 0, sizeof s);
    N = 0;
    ASSERT_EQ(READ().status, Load::whole);
    s[0].age = 19;
  }
  void finish() {
    ASSERT_EQ(chdir("/"), 0);
    std::system(("rm -rf " + dir_).c_str());
    dir_.clear();
  }
  void TearDown() override {  // the folder of a case that failed before its finish
    if (!dir_.empty()) finish();
  }

  // Saves the table and returns what the screen showed, in the program's own GBK.
  static std::string save_and_show() {
    std::fflush(stdout);
    int screen = dup(STDOUT_FILENO);
    int shown = open(".shown", O_RDWR | O_CREAT | O_TRUNC, 0600);
    dup2(shown, STDOUT_FILENO);
    save_table(N);
    flush();
    dup2(screen, STDOUT_FILENO);
    close(screen);
    close(shown);
    std::string text = read(".shown");
    unlink(".shown");
    std::string gbk;
    from_terminal(text.data(), text.size(), true, gbk);  // the screen is UTF-8 without a locale
    return gbk;
  }
  static std::string read(const char* name) {
    std::ostringstream text;
    text << std::ifstream(name, std::ios::binary).rdbuf();
    return text.str();
  }
  static std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const char* name : {"xsxxk.txt", ".xsxxk.txt.tmp", "xsxxk.txt.bak"})
      if (access(name, F_OK) == 0) found.push_back(name);
    return found;
  }

  std::string dir_;
};

TEST_F(SaveFailures, EachStepToldKeepsTheFileAndTheTable) {
  struct Case {
    FaultyFileSystem::Step step;
    int error;
    std::string told;
    bool replaced;  // the file holds the new table, which then counts as in step
    int nth = 1;    // which call of the step fails: the save first reads the file to compare it
  } cases[] = {
      {FaultyFileSystem::status_step, EIO, failed("读写出错"), false},
      {FaultyFileSystem::may_write_step, EACCES, failed("没有访问权限"), false},
      {FaultyFileSystem::create_step, ENOSPC, failed("磁盘空间不足"), false},
      {FaultyFileSystem::create_step, EROFS, failed("文件系统只读"), false},
      {FaultyFileSystem::set_owner_step, EPERM, "", true},  // kept where the system allows it
      // A file system without bits (FAT: ENOSYS): the new file, readable by its owner alone, is no more
      // readable than the old one.
      {FaultyFileSystem::set_mode_step, ENOSYS, "", true},
      {FaultyFileSystem::set_mode_step, EPERM, "", true},
      {FaultyFileSystem::set_mode_step, EIO, failed("读写出错"), false},
      {FaultyFileSystem::write_step, ENOSPC, failed("磁盘空间不足"), false},
      {FaultyFileSystem::write_step, EFBIG, failed("文件超出大小限制"), false},
      {FaultyFileSystem::write_step, EDQUOT, failed("磁盘空间不足"), false},
      {FaultyFileSystem::sync_step, EIO, failed("读写出错"), false},
      {FaultyFileSystem::close_step, EIO, failed("读写出错"), false, 2},
      {FaultyFileSystem::replace_step, EXDEV, failed("系统错误"), false},
      {FaultyFileSystem::replace_step, EBUSY, failed("文件正被其他程序使用"), false},
      // No exchange on this file system: the file is read again and renamed over.
      {FaultyFileSystem::replace_step, EINVAL, "", true},
      {FaultyFileSystem::replace_step, ENOSYS, "", true},
      {FaultyFileSystem::sync_folder_step, EIO, not_durable("读写出错"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step) + ", " + std::strerror(c.error));
    start();
    FaultyFileSystem faults(c.step, c.error, c.nth);
    EXPECT_EQ(save_and_show(), c.told);
    EXPECT_TRUE(faults.failed()) << "the save never took that step";
    EXPECT_EQ(read("xsxxk.txt"), c.replaced ? kNew : kOld);
    EXPECT_EQ(names(), std::vector<std::string>{"xsxxk.txt"});
    EXPECT_EQ(store_in_sync(), c.replaced);
    finish();
  }
}

// Where the bits cannot be set, a new file is written only when it is no more readable than the old one:
// one that its owner may not read is not replaced by one the owner may.
TEST_F(SaveFailures, WhereNoBitsAreKeptANewFileMoreReadableThanTheOldIsNotWritten) {
  start();
  ASSERT_EQ(chmod("xsxxk.txt", 0200), 0);
  {
    FaultyFileSystem faults(FaultyFileSystem::set_mode_step, ENOSYS);
    EXPECT_EQ(save_and_show(), failed("系统错误"));
    EXPECT_TRUE(faults.failed());
  }
  EXPECT_EQ(read("xsxxk.txt"), kOld);
  EXPECT_EQ(names(), std::vector<std::string>{"xsxxk.txt"});
  finish();
}

// The store file's links are read once, when its place is settled: a link that cannot be read then is no
// file to replace. The link is kept, and so is what it leads to.
TEST_F(SaveFailures, ALinkThatCannotBeReadIsNotReplaced) {
  start();
  ASSERT_EQ(rename("xsxxk.txt", "real.txt"), 0);
  ASSERT_EQ(symlink("real.txt", "xsxxk.txt"), 0);
  {
    FaultyFileSystem faults(FaultyFileSystem::read_link_step, EIO);
    settle_store_files();
    EXPECT_TRUE(faults.failed());
  }
  EXPECT_EQ(save_and_show(), failed("同名的不是普通文件"));
  EXPECT_EQ(read("real.txt"), kOld);
  EXPECT_FALSE(store_in_sync());
  finish();
}

// A temporary name that something took meanwhile is left to it: the save goes on under another name.
TEST_F(SaveFailures, ATakenTemporaryNameIsLeftAlone) {
  start();
  FaultyFileSystem faults(FaultyFileSystem::create_step, EEXIST);
  EXPECT_EQ(save_and_show(), "");
  EXPECT_TRUE(faults.failed());
  EXPECT_EQ(read("xsxxk.txt"), kNew);
  EXPECT_TRUE(store_in_sync());
  finish();
}

mode_t default_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Where the system refuses a second name for the old file, the backup is a copy that nobody may read who
// may not read the register.
TEST_F(SaveFailures, ABackupThatCannotBeALinkIsACopyWithTheRegistersBits) {
  for (mode_t mode : {0600, 0640, 0444}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    start();
    std::ofstream("xsxxk.txt", std::ios::binary) << kOld << "x";  // does not load whole: a backup is due
    ASSERT_EQ(chmod("xsxxk.txt", mode), 0);
    std::memset(s, 0, sizeof s);
    N = 0;
    READ();
    FaultyFileSystem faults(FaultyFileSystem::link_step, EPERM);
    EXPECT_EQ(save_and_show(), "\n注意：保存前已把原来的 xsxxk.txt 另存为 xsxxk.txt.bak。" + kPressKey);
    EXPECT_EQ(read("xsxxk.txt.bak"), kOld + "x");
    struct stat backup {};
    ASSERT_EQ(stat("xsxxk.txt.bak", &backup), 0);
    EXPECT_EQ(backup.st_mode & 07777, mode & default_mode());
    EXPECT_EQ(names(), (std::vector<std::string>{"xsxxk.txt", "xsxxk.txt.bak"}));
    finish();
  }
}

// A file system as the FUSE media are: no exchange of two names in one step, second names or not, the
// store file unreadable or not, and another program that appends to the store file while the new one is
// synced (between the check and the rename).
class Medium final : public InstalledFileSystem {
 public:
  Medium(bool links, bool readable, std::string appended = "")
      : links_(links), readable_(readable), appended_(std::move(appended)) {}

  int replace_in(Handle, const std::string&, const std::string&, std::string&) override { return EINVAL; }
  int link_in(Handle folder, const std::string& from, const std::string& to) override {
    return links_ ? ForwardingFileSystem::link_in(folder, from, to) : EPERM;
  }
  int open_to_read_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) override {
    if (!readable_ && name == "xsxxk.txt") return EACCES;
    return ForwardingFileSystem::open_to_read_in(folder, name, file, st);
  }
  int sync(Handle file) override {
    if (!appended_.empty()) std::ofstream("xsxxk.txt", std::ios::binary | std::ios::app) << appended_;
    appended_.clear();
    return ForwardingFileSystem::sync(file);
  }

 private:
  bool links_, readable_;
  std::string appended_;
};

const std::string kWang = "1003\n王五\n男\n20\n1999.3.3\n广州\n13700000000\nww@a.cn\n";

// Without the exchange the file is read once more just before the rename: what another program wrote
// since the check is kept (a second name, or a copy where there are none) and told.
TEST_F(SaveFailures, WithoutAnExchangeAChangeBeforeTheRenameIsKeptAndTold) {
  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "second names" : "no second names");
    start();
    {
      Medium medium(links, true, kWang);
      EXPECT_EQ(save_and_show(),
                "\n注意：xsxxk.txt 在保存的同时被其他程序改动，已把它改动后的样子另存为 xsxxk.txt.bak。" +
                    kPressKey);
    }
    EXPECT_EQ(read("xsxxk.txt.bak"), kOld + kWang);
    EXPECT_EQ(read("xsxxk.txt"), kNew);
    EXPECT_TRUE(store_in_sync());
    finish();
  }
}

// A store file that cannot be read to compare is kept as it stands before it is replaced: aside by the
// exchange, or by a second name; where the system has neither, the save is refused with its reason.
TEST_F(SaveFailures, AFileThatCannotBeReadIsKeptUnreadOrNotReplaced) {
  const std::string kept =
      "\n注意：xsxxk.txt 无法读出以作比较，已把原来的文件原样另存为 xsxxk.txt.bak。" + kPressKey;
  struct Case {
    const char* what;
    bool exchange, links;
    std::string told;
  } cases[] = {
      {"the exchange", true, false, kept},
      {"a second name", false, true, kept},
      {"neither", false, false,
       "\n保存失败：保存前需把 xsxxk.txt 另存为 "
       "xsxxk.txt.bak，但未能另存（没有访问权限），原来的文件保持不变，"
       "记录仍在内存中。请取得该目录的写入权限后再保存。" +
           kPressKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    {
      std::unique_ptr<FaultyFileSystem> unreadable;
      std::unique_ptr<Medium> medium;
      if (c.exchange)
        unreadable = std::make_unique<FaultyFileSystem>(FaultyFileSystem::open_step, EACCES);  // the check's
      else
        medium = std::make_unique<Medium>(c.links, false);
      EXPECT_EQ(save_and_show(), c.told);
    }
    bool kept_it = c.exchange || c.links;
    EXPECT_EQ(read("xsxxk.txt"), kept_it ? kNew : kOld);
    if (kept_it) {
      EXPECT_EQ(read("xsxxk.txt.bak"), kOld);
    }
    EXPECT_EQ(names(), kept_it ? (std::vector<std::string>{"xsxxk.txt", "xsxxk.txt.bak"})
                               : std::vector<std::string>{"xsxxk.txt"});
    finish();
  }
}

}  // namespace
