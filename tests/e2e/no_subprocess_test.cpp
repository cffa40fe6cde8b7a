// Clearing and colours are escape sequences written by the program itself: it never starts a process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"

namespace {

const std::vector<std::string> kPreload = {"LD_PRELOAD=" NO_SUBPROCESS_PRELOAD,
                                           "ASAN_OPTIONS=verify_asan_link_order=0"};

TEST(NoSubprocess, NoScreenStartsAProcess) {
  TempDir dir;
  dir.write("xsxxk.txt", record({2, "李四", "女", 19, "b", "a", "t", "m"}) +
                             record({1, "张三", "男", 18, "b", "a", "t", "m"}));
  // Every screen once through a pipe; on a terminal, the screens that set colours and clear.
  const std::string session =
      "1\n2\n1\n3 王五 男 20 b a t m\n2\n3\n1\n3\n2\n21\nn\nn\n4\n1\n3\nn\n5\n1\n1\nn\n6\n7\n8\n";
  Result piped = run_piped(dir, session, kPreload);
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  PtySession pty(dir, kPreload);
  for (const char* choice : {"1\n", "6\n", "7\n", "8\n"}) {
    pty.read_until(kMenuPrompt);
    pty.send(choice);
    pty.read_until("按任意键继续！");
    pty.send("k");
  }
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The preload itself: a program that does start a process is stopped with exit code 99.
TEST(NoSubprocess, ThePreloadCatchesAProcessStart) {
  TempDir dir;
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LD_PRELOAD", NO_SUBPROCESS_PRELOAD, 1);
    execl("/bin/sh", "sh", "-c", "/bin/true; :", nullptr);
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 99) << status;
}

}  // namespace
