// The store file and the snapshot against the file system's other shapes: devices, FIFOs, folders and
// links, files of other users and files the user may not write or read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Runs the real program in throwaway folders whose store file or snapshot has been given an
// awkward form, then compares its output, its exit code and what is left on disk. A test first
// shapes the folder, then starts the program with scripted menu input, and reads the folder only
// after that run. The two records below serve as known content: 1001 sorts before 1002, so a file
// written as kLi + kZhang must change when choice 7 sorts and saves it, while an untouched one
// keeps the reversed order.
const std::string kZhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

// Holds the whole notice, closing key prompt included, so a caller can compare complete output or
// its exact ending.
std::string snapshot_failed(const std::string& why) {
  return "\n保存失败：newstudk.txt 未能写入（" + why + "）。" + kPressKey;
}

// Uses lstat, so a symbolic link is described itself and not what it leads to. If the call fails,
// the failure is recorded and the zeroed structure is returned.
struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// A null device of the test's own, so that no test ever risks the system's /dev/null.
void make_null_device(const std::string& path) {
  // Major 1, minor 3 is the null device on Linux. Making a device node normally needs root, and
  // ASSERT_EQ leaves only this helper, so the caller continues with the failure recorded.
  ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
}

struct Shape {
  const char* what;
  // A plain function pointer, so the lambdas in the table can capture nothing and get the folder
  // and the name as arguments. That lets one table stand in for the store file in one test and for
  // the snapshot in another.
  void (*make)(const TempDir& dir, const std::string& name);
};
const Shape kOtherShapes[] = {
    {"a folder", [](const TempDir& dir, const std::string& name) { mkdir(dir.file(name).c_str(), 0755); }},
    {"a FIFO", [](const TempDir& dir, const std::string& name) { mkfifo(dir.file(name).c_str(), 0644); }},
    {"a device", [](const TempDir& dir, const std::string& name) { make_null_device(dir.file(name)); }},
    {"a link to a device",
     [](const TempDir& dir, const std::string& name) {
       make_null_device(dir.file("device"));
       // The target is relative, so it is resolved from the link's own folder. The snapshot test
       // later looks for the node under this same name, "device".
       ASSERT_EQ(symlink("device", dir.file(name).c_str()), 0);
     }},
};

// A FIFO opened for reading in the usual blocking way waits for a writer, and none comes here, so
// that case also needs the program to recognise the shape without waiting on it.
TEST(FileShapes, AStoreFileThatIsNoRegularFileRefusesTheStartAndTheExportTouchingNothing) {
  for (const Shape& shape : kOtherShapes) {
    SCOPED_TRACE(shape.what);
    TempDir dir;
    shape.make(dir, "xsxxk.txt");
    std::vector<std::string> before = dir.names();
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--export", "csv"}}) {
      // The input is a complete session that adds a record, so a program that started after all
      // would have something to save and would show up in the output or the folder.
      Result r = run_with_options(dir, options, "2\n1\n1002 李四 女 19 b a t m\n2\n0\n");
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "qingtong：xsxxk.txt 不是普通文件，未作任何改动。\n");
      // The same list of names means that no snapshot, backup or temporary file was left behind.
      EXPECT_EQ(dir.names(), before);
    }
  }
}

TEST(FileShapes, AStoreFileThatCannotBeReadRefusesTheStartTouchingNothing) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  // With no permission bits the file is closed even to its owner. Root would pass over the bits,
  // which is why the program runs as an unprivileged user.
  chmod(dir.file("xsxxk.txt").c_str(), 0);
  Result r = run_piped(dir, "7\n0\n", {}, become_nobody);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qingtong：无法读取 xsxxk.txt（没有访问权限），未作任何改动。\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"xsxxk.txt"});
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
}

TEST(FileShapes, ASnapshotNameThatLeadsToNoRegularFileIsNeverReplaced) {
  for (const Shape& shape : kOtherShapes) {
    SCOPED_TRACE(shape.what);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    shape.make(dir, "newstudk.txt");
    struct stat before = status_of(dir.file("newstudk.txt"));
    Result r = run_piped(dir, "0\n");
    EXPECT_EQ(r.exit_code, 1);  // not everything is on disk
    EXPECT_EQ(r.out, kMainMenu + kPressKey + snapshot_failed("同名的不是普通文件"));
    struct stat after = status_of(dir.file("newstudk.txt"));
    // Type and inode are compared because a new file renamed over this name would have another
    // inode, even if its mode looked the same.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // For the link, the values above describe only the link, so the device behind it is checked
    // separately: a write that followed the link could have replaced it.
    if (S_ISLNK(before.st_mode)) {
      EXPECT_TRUE(S_ISCHR(status_of(dir.file("device")).st_mode));
    }
    EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
  }
}

// (A hard link between the two is a store file with two names, which is refused at the start.)
TEST(FileShapes, TheSnapshotIsNeverWrittenOverTheStoreFile) {
  const std::string cut_short = kZhang + gbk("1003\n王五\n");  // does not load whole: its backup is due
  TempDir dir;
  dir.write("xsxxk.txt", cut_short);
  // The snapshot's name now leads to the store file. Writing through it would put the one record
  // that loaded in place of the original, losing the unfinished 1003 before any backup exists.
  ASSERT_EQ(symlink("xsxxk.txt", dir.file("newstudk.txt").c_str()), 0);
  Result r = run_piped(dir, "0\n");
  // Only the ending is compared, since a start-up notice about the incomplete file comes before
  // the menu.
  EXPECT_TRUE(r.out.ends_with(kMainMenu + kPressKey + snapshot_failed("它与 xsxxk.txt 是同一个文件")))
      << r.out;
  EXPECT_EQ(dir.read("xsxxk.txt"), cut_short);
  EXPECT_FALSE(dir.exists("xsxxk.txt.bak"));
}

// The two programs run in different folders, so the clash can be noticed only through the file
// that the link leads to.
TEST(FileShapes, ASecondProgramReachingTheStoreFileThroughALinkIsRefused) {
  TempDir first_dir, second_dir;
  first_dir.write("xsxxk.txt", kLi + kZhang);
  ASSERT_EQ(symlink(first_dir.file("xsxxk.txt").c_str(), second_dir.file("xsxxk.txt").c_str()), 0);
  PtySession first(first_dir);
  // Waiting for the menu makes sure the first program is up and holding the file before the second
  // starts. It stays open at the menu until the test ends.
  first.read_until(kMenuPrompt);
  Result second = run_piped(second_dir, "7\n0\n");
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(first_dir.read("xsxxk.txt"), kLi + kZhang);
  EXPECT_FALSE(second_dir.exists("newstudk.txt"));
}

TEST(FileShapes, ASaveByRootKeepsTheOwnerAndTheSnapshotIsAsPrivateAsTheStoreFile) {
  if (getuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  dir.write("xsxxk.txt", kLi + kZhang);
  // A save by root that simply made a new file would leave it owned by root, so a different owner
  // beforehand makes the difference visible.
  ASSERT_EQ(chown(dir.file("xsxxk.txt").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(dir.file("xsxxk.txt").c_str(), 0600), 0);
  ASSERT_EQ(run_piped(dir, "7\n0\n").exit_code, 0);
  struct stat store = status_of(dir.file("xsxxk.txt"));
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kZhang + kLi));
  EXPECT_EQ(store.st_uid, kNobody);
  EXPECT_EQ(store.st_gid, kNobody);
  EXPECT_EQ(store.st_mode & 07777, 0600u);
  // Masks out all but the group and other bits: 0600 gives 0 and passes, while 0644 would give 044
  // and fail.
  EXPECT_EQ(status_of(dir.file("newstudk.txt")).st_mode & 0077, 0u);
}

TEST(FileShapes, AStoreFileThatTheUserMayNotWriteIsNotReplaced) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  dir.write("xsxxk.txt", kLi + kZhang);
  ASSERT_EQ(chown(dir.file("xsxxk.txt").c_str(), kNobody, kNobody), 0);
  // The user owns the file but has no write bit. Renaming a new file over it needs write
  // permission on the folder, not on the file, so the refusal has to come from the file's own
  // bits.
  ASSERT_EQ(chmod(dir.file("xsxxk.txt").c_str(), 0444), 0);
  Result r = run_piped(dir, "7\n0\n", {}, become_nobody);
  EXPECT_NE(
      r.out.find("\n保存失败：xsxxk.txt 未能写入（没有访问权限），原来的文件保持不变，记录仍在内存中。"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("xsxxk.txt"), kLi + kZhang);
  EXPECT_EQ(status_of(dir.file("xsxxk.txt")).st_mode & 07777, 0444u);
}

// A store file with more than one flaw tells each, each on a screen of its own.
TEST(FileShapes, EachFlawOfTheStoreFileIsTold) {
  const std::string zero_told = "\n注意：xsxxk.txt 中有零字节，已换成“?”";
  const std::string cut_told = "\n注意：xsxxk.txt 中有过长的文字项，已截短";
  struct Case {
    const char* what;
    // The lengths are given explicitly because a string built from the literal alone would end at
    // its zero byte. In the first case, 3 bytes of mark, 2 for "1 ", 3 + 1 + 3 for the name, 4 for
    // the blank and 男, and 11 for the rest make 27.
    std::string content;
    std::vector<std::string> told;  // in this order
  } cases[] = {
      {"UTF-8 with a byte-order mark and a zero byte",
       std::string("\xEF\xBB\xBF"
                   "1 张\0三 男 1 b a t m\n",
                   27),
       {"xsxxk.txt 是 UTF-8 文本", zero_told}},
      {"a zero byte and a word too long",
       std::string("1 a\0b s 1 abcdefghijk a t m\n", 28),
       {zero_told, cut_told}},
      {"UTF-8 with a byte-order mark, a byte that is no character and a zero byte",
       std::string("\xEF\xBB\xBF"
                   "1 \xFF张\0三 男 1 b a t m\n",
                   28),
       {"xsxxk.txt 是 UTF-8 文本", "\n注意：xsxxk.txt 中有不是 UTF-8 字符的字节，已换成“?”", zero_told}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", c.content);
    Result r = run_piped(dir, "0\n");
    size_t at = 0;
    for (const std::string& line : c.told) {
      // Each search starts where the previous notice was found, so notices in the wrong order
      // fail. After a miss the loop stops, because a search from npos could find nothing more.
      at = r.out.find(line, at);
      EXPECT_NE(at, std::string::npos) << line << "\n" << r.out;
      if (at == std::string::npos) break;
    }
  }
}

}  // namespace

namespace {

// A folder that the user may enter and write but not read cannot be held: the program does not run
// unguarded.
TEST(FileShapes, AFolderThatCannotBeLockedRefusesTheStart) {
  if (!can_become_nobody()) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  // Mode 0333 allows entering the folder and creating files in it, but not opening it for reading.
  chmod(dir.path().c_str(), 0333);
  Result r = run_piped(dir, "7\n0\n", {}, become_nobody);
  // Read permission is restored before names() lists the folder below, so the listing does not
  // depend on the test's own privileges.
  chmod(dir.path().c_str(), 0777);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "qingtong：无法打开 xsxxk.txt "
            "所在的目录（没有访问权限）；为免两个程序同时改写登记表，未作任何改动。\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"xsxxk.txt"});
}

}  // namespace

namespace {

// The start-up notice names the real reason and the backup's real place: beside the file a link leads to.
TEST(FileShapes, TheStartUpNoticeNamesTheReasonAndWhereTheBackupWillBe) {
  struct Case {
    // The reason is the middle of the notice, between the file's name and the count of records
    // read, and also labels the case.
    std::string content, reason;
  } cases[] = {
      {std::string("1 a\0b s 1 b a t m\n", 18), "中有零字节，已换成“?”"},
      {"1 abcdefghijk s 1 b a t m\n", "中有过长的文字项，已截短"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    mkdir(dir.file("data").c_str(), 0755);
    dir.write("data/real.txt", c.content);
    ASSERT_EQ(symlink("data/real.txt", dir.file("xsxxk.txt").c_str()), 0);
    // Choice 7 causes the first save, which makes the promised backup, so one run checks both the
    // notice and the file it names.
    Result r = run_piped(dir, "7\n0\n");
    EXPECT_TRUE(r.out.starts_with("\n注意：xsxxk.txt " + c.reason +
                                  "，已读入 1 条记录；原文件将在第一次保存前另存为 data/real.txt.bak。"))
        << r.out;
    EXPECT_EQ(dir.read("data/real.txt.bak"), c.content);
  }
}

// A file's name in a notice is the name as the system spells it, in the terminal's characters, and a
// control character in it is shown as '?', never acted on by the terminal.
TEST(FileShapes, TheStartUpNoticeShowsTheBackupsNameAsItIsSpelled) {
  TempDir dir;
  mkdir(dir.file("data").c_str(), 0755);
  const std::string content = "1 abcdefghijk s 1 b a t m\n";
  // ESC [2J clears the screen on common terminals. Only the ESC byte should become '?' in the
  // notice, leaving "[2J" as harmless text.
  dir.write("data/名册\x1b[2J.txt", content);
  ASSERT_EQ(symlink("data/名册\x1b[2J.txt", dir.file("xsxxk.txt").c_str()), 0);
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_TRUE(
      r.out.starts_with("\n注意：xsxxk.txt 中有过长的文字项，已截短，已读入 1 条记录；"
                        "原文件将在第一次保存前另存为 data/名册?[2J.txt.bak。"))
      << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  // The replacement is for display only: on disk the backup's name keeps the real ESC byte.
  EXPECT_EQ(dir.read("data/名册\x1b[2J.txt.bak"), content);
}

}  // namespace
