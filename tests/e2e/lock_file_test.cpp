// The register's lock file: what it names decides whether a start goes on, takes it over, or is refused;
// another user can neither keep the operator out nor read it; a read-only medium is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/media.h"

namespace {

const std::string kUnsorted = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}) +
                              record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kSorted = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                            record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

std::string first_line(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::string host_name() {
  char host[256] = "";
  gethostname(host, sizeof host);
  return host;
}

// A process's start after the boot, field 22 of its /proc/PID/stat.
std::string start_of(pid_t pid) {
  std::string stat = first_line(("/proc/" + std::to_string(pid) + "/stat").c_str());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int number = 3; number <= 22; ++number) fields >> field;
  return field;
}

std::string lock_file(const std::string& computer, const std::string& process) {
  return "qingtong lock\nuser teacher\ncomputer " + computer + "\nprocess " + process +
         "\nsince 2026-09-01 08:30\n";
}

// A process id that ran and is gone.
pid_t gone_process() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

std::string other_computer() {
  return "qingtong：xsxxk.txt 正由计算机 教务处-PC 上的用户 teacher 使用（2026-09-01 08:30 起）。请确认那里的"
         "青桐名册登记平台已经退出，再用“" +
         typed_command() + " --unlock”启动一次：它会删除那个程序的锁文件 .xsxxk.txt.lock。未作任何改动。\n";
}

// A lock file left before the start: one of this computer whose process is gone (by its id, by its start
// when the id was reused, by the boot), an empty or half-written one that nothing holds, taken over without
// a word; one of another computer refused, naming it, until --unlock removes it.
TEST(LockFile, WhatALockFileNamesDecidesTheStart) {
  std::string boot = first_line("/proc/sys/kernel/random/boot_id");
  std::string me = std::to_string(getpid());
  struct Case {
    const char* what;
    std::string content;
    bool taken_over;
  } cases[] = {
      {"this computer, its process gone",
       lock_file(host_name(), "linux " + std::to_string(gone_process()) + " 12345 " + boot), true},
      {"this computer, its process id now another's", lock_file(host_name(), "linux " + me + " 1 " + boot),
       true},
      {"this computer, before its last boot",
       lock_file(host_name(), "linux " + me + " " + start_of(getpid()) + " 0-other-boot"), true},
      {"empty, as an older Windows program left it", "", true},
      {"half written", "qingtong lock\nuser teacher\ncompu", true},
      {"another computer", lock_file("教务处-PC", "windows 4242 133000000000000000"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kUnsorted);
    dir.write(kLockFile, c.content);
    Result r = run_piped(dir, "7\n0\n");
    if (!c.taken_over) {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, other_computer());
      EXPECT_EQ(dir.read("xsxxk.txt"), kUnsorted);
      EXPECT_EQ(dir.read(kLockFile), c.content);
      r = run_with_options(dir, {"--unlock"}, "7\n0\n");
    }
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kSorted));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
  }
}

// --unlock ends a lock that no program holds; that of a program that runs here it never touches.
TEST(LockFile, UnlockNeverTakesTheLockOfAProgramThatRuns) {
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  PtySession first(dir);
  first.read_until(kMenuPrompt);
  ASSERT_TRUE(lock_file_named(dir.path()));
  std::string held = dir.read(kLockFile);
  EXPECT_TRUE(held.starts_with("qingtong lock\nuser root\ncomputer " + host_name() + "\nprocess linux " +
                               std::to_string(first.pid()) + " "))
      << held;
  Result second = run_with_options(dir, {"--unlock"}, "7\n0\n");
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_TRUE(refused_by_running(second.err, "root")) << second.err;
  EXPECT_EQ(dir.read(kLockFile), held);
  EXPECT_EQ(dir.read("xsxxk.txt"), kUnsorted);
  EXPECT_EQ(first.leave(), 0);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
}

// Two starts in one moment: the second comes while the first has created its lock file and not yet locked
// it, finds it empty and not held, and takes it over as stale, the first going on before the second has
// removed it or after. Held by the second until it is removed, the file keeps the first out; removed, it
// is no longer the first's by its name. The first is refused: one program runs, and the lock file is that
// one's.
TEST(LockFile, OfTwoStartsInOneMomentOneRuns) {
  if (testing_windows_program()) GTEST_SKIP() << "the preload stops the Linux program";
  for (bool before_removal : {false, true}) {
    SCOPED_TRACE(before_removal ? "the first goes on before the removal" : "the first goes on after it");
    TempDir dir;
    dir.write("xsxxk.txt", kUnsorted);
    auto stopping_at = [](const char* call) {
      return std::vector<std::string>{"LD_PRELOAD=" STOP_AT_LOCK_PRELOAD, std::string("STOP_AT=") + call,
                                      "ASAN_OPTIONS=verify_asan_link_order=0"};
    };
    PtySession first(dir, stopping_at("lock"));
    ASSERT_TRUE(becomes(first.pid(), 'T'));
    PtySession second(dir, stopping_at(before_removal ? "remove" : "none"));
    if (before_removal) {
      ASSERT_TRUE(becomes(second.pid(), 'T'));
    } else {
      second.read_until(kMenuPrompt);
    }
    kill(first.pid(), SIGCONT);
    std::string shown = first.read_to_end();
    EXPECT_NE(shown.find("青桐名册登记平台已在此目录中运行"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("请输入您的选择"), std::string::npos) << shown;
    int status = first.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    if (before_removal) {
      kill(second.pid(), SIGCONT);
      second.read_until(kMenuPrompt);
    }
    ASSERT_TRUE(lock_file_named(dir.path()));
    EXPECT_NE(dir.read(kLockFile).find("\nprocess linux " + std::to_string(second.pid()) + " "),
              std::string::npos);
    EXPECT_EQ(second.leave(), 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
  }
}

// A user who may read the shared folder but not the register takes every lock within reach: the folder's
// flock, and the lock file's. The operator starts all the same, and the lock file, as private as the
// register, cannot even be opened by that user.
TEST(LockFile, AnotherUserCannotKeepTheOperatorOut) {
  TestUser op = test_user("qingtong-op"), other = test_user("qingtong-other");
  if (!op || !other) GTEST_SKIP() << "cannot make the tests' users here (root and useradd are needed)";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  dir.write("xsxxk.txt", kUnsorted);
  chown(dir.file("xsxxk.txt").c_str(), op.uid, op.gid);
  chmod(dir.file("xsxxk.txt").c_str(), 0600);
  chown(dir.path().c_str(), op.uid, op.gid);

  // The other user's process holds the folder's flock until the test ends, however it ends.
  struct Holder {
    int ready[2] = {-1, -1}, done[2] = {-1, -1};
    pid_t pid = -1;
    ~Holder() {
      for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
      if (pid > 0) waitpid(pid, nullptr, 0);  // its end of `done` was the last: it reads the end
    }
  } holder;
  ASSERT_EQ(pipe(holder.ready), 0);
  ASSERT_EQ(pipe(holder.done), 0);
  holder.pid = fork();
  if (holder.pid == 0) {
    become(other)();
    close(holder.ready[0]);
    close(holder.done[1]);
    int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    char byte = folder >= 0 && flock(folder, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (write(holder.ready[1], &byte, 1) != 1) _exit(1);
    _exit(read(holder.done[0], &byte, 1) == 0 ? 0 : 1);
  }
  char locked = 0;
  ASSERT_EQ(read(holder.ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y') << "the other user could not lock the folder";

  PtySession session(dir, {}, become(op));
  session.read_until(kMenuPrompt);
  struct stat st {};
  ASSERT_EQ(stat(dir.file(kLockFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, op.uid);
  std::string lock = dir.file(kLockFile);
  EXPECT_TRUE(as_user(other, [&] { return open(lock.c_str(), O_RDONLY) < 0 && errno == EACCES; }))
      << "the other user could open the lock file";
  session.send("7\n");
  session.read_until(kPressKeyShown);
  session.send("k");
  session.read_until(kMenuPrompt);
  // In a folder that the other user may write too, that user's start cannot judge a lock file it may not
  // open, and its --unlock does not end it.
  chmod(dir.path().c_str(), 0777);
  chmod(dir.file("xsxxk.txt").c_str(), 0644);
  for (std::vector<std::string> options : {std::vector<std::string>{}, {"--unlock"}}) {
    Result theirs = run_with_options(dir, options, "7\n0\n", {}, become(other));
    EXPECT_EQ(theirs.exit_code, 1);
    EXPECT_EQ(theirs.err,
              "qingtong：无法使用锁文件 .xsxxk.txt.lock（没有访问权限）；为免两个程序同时改写登记表，"
              "未作任何改动。\n");
    EXPECT_TRUE(dir.exists(kLockFile));
  }
  EXPECT_EQ(session.leave(), 0);
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(kSorted));
  EXPECT_FALSE(dir.exists(kLockFile));
}

// A folder that stands at the lock file's name is named in the refusal.
TEST(LockFile, ALockFileThatCannotBeUsedIsNamed) {
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  ASSERT_EQ(mkdir(dir.file(kLockFile).c_str(), 0700), 0);
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "qingtong：无法使用锁文件 .xsxxk.txt.lock（同名的是一个目录）；为免两个程序同时改写登记表，"
            "未作任何改动。\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kUnsorted);
}

// A folder mounted read-only on another place, for the life of the object: a CD or a write-protected
// stick, as the program sees it.
class ReadOnlyMount {
 public:
  ReadOnlyMount(const std::string& source, const std::string& point) : point_(point) {
    mounted_ = mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted_ && mount(nullptr, point.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      unmount();
  }
  ~ReadOnlyMount() { unmount(); }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  void unmount() {
    if (mounted_) umount2(point_.c_str(), MNT_DETACH);
    mounted_ = false;
  }
  std::string point_;
  bool mounted_ = false;
};

std::string read_only_medium() {
  return "qingtong：xsxxk.txt 所在的介质是只读的（光盘、写保护的 U 盘等），改动无法保存，所以不启动；"
         "要读出登记表，请用“" +
         typed_command() + " --export csv”。\n";
}

// On a read-only medium the start is refused before anything is typed, and the export still reads it.
TEST(LockFile, AReadOnlyMediumIsRefusedBeforeAnythingIsTyped) {
  TempDir source, medium;
  source.write("xsxxk.txt", kUnsorted);
  ReadOnlyMount cd(source.path(), medium.path());
  if (!cd.mounted()) GTEST_SKIP() << "cannot mount a folder read-only here (root is needed)";
  Result r = run_piped(medium, "2\n1\n1003\n王五\n男\n20\n1999.3.3\n广州\n13700000000\nww@a.cn\n2\n0\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, read_only_medium());
  Result exported = run_with_options(medium, {"--export", "csv"});
  EXPECT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_NE(exported.out.find("1002,李四,女,19"), std::string::npos) << exported.out;
}

// Two mounts of one network folder, as two office computers reach one share: the system's lock of one
// mount does not reach the other, the lock file does. A second program is refused naming the first; once
// the first is killed, its lock file is stale (this computer, its process gone) and taken over. An empty
// lock file there counts as another computer's, whose content is not seen yet, until --unlock.
TEST(LockFile, TwoMountsOfOneNetworkFolderMeetOneLock) {
  TempDir first_mount, second_mount;
  Medium share(MediumKind::sshfs, first_mount.path());
  if (!share.unavailable().empty()) GTEST_SKIP() << "sshfs: " << share.unavailable();
  std::string again = share.mount_again(second_mount.path());
  if (!again.empty()) GTEST_SKIP() << "sshfs, a second mount: " << again;
  first_mount.write("xsxxk.txt", kUnsorted);

  PtySession first(first_mount);
  first.read_until(kMenuPrompt);
  ASSERT_TRUE(lock_file_named(first_mount.path()));
  Result second = run_piped(second_mount, "7\n0\n");
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_TRUE(refused_by_running(second.err, "root")) << second.err;
  EXPECT_EQ(second_mount.read("xsxxk.txt"), kUnsorted);

  kill(first.pid(), SIGKILL);
  first.wait();
  second = run_piped(second_mount, "7\n0\n");
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.err, "");
  // What the share holds is looked at on the server's side: each mount caches what it saw.
  std::string lock = share.shared_folder() + "/" + kLockFile;
  EXPECT_EQ(utf8(second_mount.read("xsxxk.txt")), utf8(kSorted));
  EXPECT_NE(access(lock.c_str(), F_OK), 0);

  std::ofstream(lock).close();
  Result empty = run_piped(second_mount, "0\n");
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err,
            "qingtong：xsxxk.txt 旁的锁文件 .xsxxk.txt.lock 读不出是谁的：可能是网络文件夹上另一台计算机的"
            "青桐名册登记平台刚刚写下的。请确认没有别的青桐名册登记平台在使用这个登记表，"
            "再用“" +
                typed_command() + " --unlock”启动一次：它会删除这个锁文件。未作任何改动。\n");
  Result unlocked = run_with_options(second_mount, {"--unlock"}, "0\n");
  EXPECT_EQ(unlocked.exit_code, 0) << unlocked.err;
  EXPECT_NE(access(lock.c_str(), F_OK), 0);
}

}  // namespace
