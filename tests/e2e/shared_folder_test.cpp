// Another user's hands in a shared folder never widen who may read the register, nor aim the program at
// a file of the operator's elsewhere, nor keep its saves from a name of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kUnsorted = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}) +
                              record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kSorted = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                            record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

struct Users {
  TestUser op = test_user("qingtong-op"), other = test_user("qingtong-other");
  explicit operator bool() const { return op && other; }
};
constexpr char kNoUsers[] = "cannot make the tests' users here (root and useradd are needed)";

// A file of `user`'s at `path` with `mode`.
void give(const std::string& path, const TestUser& user, mode_t mode) {
  ASSERT_EQ(chown(path.c_str(), user.uid, user.gid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The operator's register of mode 0600, in a folder that every user may write: the other user removes it,
// or puts an empty file open to all in its place, while the program runs. The save, and the snapshot at
// the end, are still the operator's alone.
TEST(SharedFolder, AFileAnotherUserPutsInThePlaceWidensNoCopy) {
  Users users;
  if (!users) GTEST_SKIP() << kNoUsers;
  struct Case {
    const char* what;
    bool empty_file;  // else nothing at the name
    int key_waits;    // after the sort: the listing's, and the notice's of a file kept as a backup
  } cases[] = {{"removed", false, 1}, {"an empty file of mode 0666 in its place", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    chmod(dir.path().c_str(), 0777);
    dir.write("xsxxk.txt", kUnsorted);
    give(dir.file("xsxxk.txt"), users.op, 0600);
    PtySession pty(dir, {}, become(users.op));
    pty.read_until(kMenuPrompt);
    std::string store = dir.file("xsxxk.txt");
    ASSERT_TRUE(as_user(users.other, [&] {
      if (unlink(store.c_str()) != 0) return false;
      umask(0);
      return !c.empty_file || close(open(store.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666)) == 0;
    }));
    pty.send("7\n");
    for (int wait = 0; wait < c.key_waits; ++wait) {
      pty.read_until(kPressKeyShown);
      pty.send("k");
    }
    pty.read_until(kMenuPrompt);
    EXPECT_EQ(pty.leave(), 0);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kSorted));
    for (const char* name : {"xsxxk.txt", "newstudk.txt"}) {
      struct stat st = status_of(dir.file(name));
      EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
      EXPECT_EQ(st.st_uid, users.op.uid) << name;
    }
  }
}

// A link that another user plants at the store file's or the snapshot's name before the start, aimed at a
// file of the operator's in a private folder, is not followed: the start says so and the file stays. One
// that the folder's owner planted is followed, as a link of the operator's own is.
TEST(SharedFolder, ALinkAnotherUserPlantedIsNotFollowed) {
  Users users;
  if (!users) GTEST_SKIP() << kNoUsers;
  struct Case {
    const char* name;
    bool folder_of_planter;  // the other user owns the shared folder
  } cases[] = {{"xsxxk.txt", false}, {"newstudk.txt", false}, {"newstudk.txt", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.folder_of_planter ? ", by the folder's owner" : ""));
    TempDir home, shared;
    give(home.path(), users.op, 0700);
    const std::string keys = "ssh-ed25519 AAAAC3Nza op@office\n";
    home.write("authorized_keys", keys);
    give(home.file("authorized_keys"), users.op, 0600);
    chmod(shared.path().c_str(), 0777);
    if (c.folder_of_planter) chown(shared.path().c_str(), users.other.uid, users.other.gid);
    if (std::string(c.name) != "xsxxk.txt") {
      shared.write("xsxxk.txt", kUnsorted);
      give(shared.file("xsxxk.txt"), users.op, 0600);
    }
    std::string target = c.folder_of_planter ? shared.file("theirs.txt") : home.file("authorized_keys");
    if (c.folder_of_planter) {
      shared.write("theirs.txt", "");
      give(shared.file("theirs.txt"), users.op, 0600);
    }
    std::string link = shared.file(c.name);
    ASSERT_TRUE(as_user(users.other, [&] { return symlink(target.c_str(), link.c_str()) == 0; }));

    Result r = run_piped(shared, "7\n0\n", {}, become(users.op));
    if (c.folder_of_planter) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(utf8(shared.read("theirs.txt")), utf8(kSorted));
    } else {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "qingtong：" + std::string(c.name) +
                           " 是别的用户放的符号链接：程序只跟随自己、root 或所在目录的主人放的链接，"
                           "未作任何改动。请删除它，或换成普通文件，再重新启动。\n");
    }
    EXPECT_EQ(home.read("authorized_keys"), keys);
    EXPECT_TRUE(S_ISLNK(status_of(link).st_mode));
  }
}

// Names that another user makes ahead, from the process id, as the program once named its temporary
// files: every save goes on, and the names are left as they are.
TEST(SharedFolder, TemporaryNamesCannotBeMadeAhead) {
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  std::string pid = std::to_string(pty.pid());
  std::vector<std::string> made;
  for (int n = 1; n <= 300; ++n)
    for (const char* name : {"xsxxk.txt", "newstudk.txt"}) {
      made.push_back("." + std::string(name) + "." + pid + "-" + std::to_string(n) + ".tmp");
      dir.write(made.back(), "");
    }
  pty.send("7\n");
  std::string sorted = pty.read_until(kPressKeyShown);
  EXPECT_EQ(sorted.find("保存失败"), std::string::npos) << sorted;
  pty.send("k");
  pty.read_until(kMenuPrompt);
  EXPECT_EQ(pty.leave(), 0);
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kSorted));
  EXPECT_EQ(utf8(dir.read("newstudk.txt")), utf8(kSorted));
  EXPECT_EQ(dir.names().size(), made.size() + 2);
}

}  // namespace
