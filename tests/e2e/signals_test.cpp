// Ended by a signal, at a read or at the key wait: what the table holds is saved, the terminal gets back
// its own mode and colours, and the program still ends by that signal, as its sender expects. Stopped and
// continued, it gives the terminal back and takes it again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Waits until the program has switched the terminal to the key wait's mode: no echo, no lines.
bool key_wait_mode(const PtySession& pty) {
  return eventually([&pty] { return (pty.mode().c_lflag & (ECHO | ICANON)) == 0; });
}

void expect_same_mode(const termios& now, const termios& before) {
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(now.c_cc, before.c_cc, sizeof now.c_cc), 0) << "the control characters changed";
}

TEST(Signals, ASignalAtAReadOrAtTheKeyWaitGivesTheTerminalBackAndEndsTheProgram) {
  struct Way {
    int signal;
    bool typed;  // Ctrl-C at the terminal rather than a signal sent to the process
  } ways[] = {{SIGINT, true}, {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}};
  for (const Way& way : ways) {
    for (bool at_key_wait : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(way.signal)) + (way.typed ? " typed" : " sent") +
                   (at_key_wait ? " at the key wait" : " at a read"));
      TempDir dir;
      PtySession pty(dir);
      pty.read_until(kMenuPrompt);
      termios before = pty.mode_as_found();
      if (at_key_wait) {
        pty.send("9\n");
        pty.read_until(kPressKeyShown);
        ASSERT_TRUE(key_wait_mode(pty)) << "the key wait never changed the mode";
      }
      EXPECT_EQ(pty.read_for(50), "");
      if (way.typed)
        pty.send("\x03");
      else
        kill(pty.pid(), way.signal);
      std::string after = pty.read_to_end();
      int status = pty.wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.signal) << "wait status " << status;
      EXPECT_TRUE(after.ends_with(kOwnColors)) << "after the signal the terminal showed: " << after;
      expect_same_mode(pty.mode(), before);
    }
  }
}

const std::string kTwo = record({1001, "张三", "男", 18, "2001.1.1", "北京", "138", "zs@a.cn"}) +
                         record({1002, "李四", "女", 19, "2000.2.2", "上海", "139", "ls@a.cn"});
const std::string kLiSi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "139", "ls@a.cn"});

// The delete screen saves when it is left: a signal that ends the run leaves it that way first.
TEST(Signals, ASignalThatEndsTheRunSavesWhatTheTableHoldsFirst) {
  struct Way {
    int signal;
    bool typed;
  } ways[] = {{SIGINT, true}, {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGQUIT, false}};
  for (const Way& way : ways) {
    SCOPED_TRACE(std::string(strsignal(way.signal)) + (way.typed ? " typed" : " sent"));
    TempDir dir;
    dir.write("xsxxk.txt", kTwo);
    PtySession pty(dir, {}, [] {
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
    });
    pty.read_until(kMenuPrompt);
    termios before = pty.mode_as_found();
    pty.send("4\n");
    pty.read_until("请选择删除的类型1-2：");
    pty.send("1\n");
    pty.read_until("请输入删除的学生学号：");
    pty.send("1001\n");
    pty.read_until("删除成功！是否继续删除【Y/N】");
    EXPECT_EQ(dir.read("xsxxk.txt"), kTwo) << "the delete screen saved before it was left";
    if (way.typed)
      pty.send("\x03");
    else
      kill(pty.pid(), way.signal);
    std::string after = pty.read_to_end();
    int status = pty.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.signal) << "wait status " << status;
    EXPECT_EQ(dir.read("xsxxk.txt"), kLiSi);
    EXPECT_EQ(dir.read("newstudk.txt"), kLiSi);
    if (way.signal != SIGHUP) {  // a hung-up terminal shows nothing more
      EXPECT_TRUE(after.ends_with(kOwnColors)) << after;
      expect_same_mode(pty.mode(), before);
    }
  }
}

// Under nohup, or from a parent that ignores them, hang-ups and interrupts do not end the program.
TEST(Signals, SignalsIgnoredAtTheStartStayIgnored) {
  TempDir dir;
  PtySession pty(dir, {}, [] {
    signal(SIGHUP, SIG_IGN);
    signal(SIGINT, SIG_IGN);
  });
  pty.read_until(kMenuPrompt);
  kill(pty.pid(), SIGHUP);
  kill(pty.pid(), SIGINT);
  pty.send("\x03");
  EXPECT_EQ(pty.leave(), 0);
}

// A file-size limit fails the save with its line, as a full disk does, instead of ending the program.
TEST(Signals, AFileSizeLimitFailsTheSaveAndLeavesNothingBehind) {
  TempDir dir;
  dir.write("xsxxk.txt", kTwo);
  rlim_t limit = kTwo.size() + 10;
  Result r = run_piped(dir, "2\n1\n1003 王五 男 20 2002.4.4 深圳 136 ww@a.cn\n2\n0\n", {}, [limit] {
    rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    signal(SIGXFSZ, SIG_DFL);
  });
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(
      r.out.find("\n保存失败：xsxxk.txt 未能写入（文件超出大小限制），原来的文件保持不变，记录仍在内存中。"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"xsxxk.txt"});
  EXPECT_EQ(dir.read("xsxxk.txt"), kTwo);
}

// A shell's job: the program in a process group of its own, in the foreground of the terminal, its parent
// in the same session (so that the group is not orphaned and a stop is not discarded), waiting for it.
void run_as_job() {
  pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    return;
  }
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The job started by run_as_job under `pty`.
pid_t job_of(const PtySession& pty) {
  std::string children =
      "/proc/" + std::to_string(pty.pid()) + "/task/" + std::to_string(pty.pid()) + "/children";
  pid_t job = 0;
  eventually([&] { return bool(std::ifstream(children) >> job); });
  return job;
}

// Ctrl-Z gives the shell its terminal back as it was; after fg the program takes its mode again, shows
// its colours and the prompt it was at, and goes on.
TEST(Signals, StoppedAndContinuedTheProgramGivesTheTerminalBackAndTakesItAgain) {
  for (bool at_key_wait : {true, false}) {
    SCOPED_TRACE(at_key_wait ? "at the key wait" : "at a read");
    TempDir dir;
    PtySession pty(dir, {}, run_as_job);
    pid_t job = job_of(pty);
    ASSERT_NE(job, 0);
    pty.read_until(kMenuPrompt);
    termios before = pty.mode_as_found();
    if (at_key_wait) {
      pty.send("9\n");
      pty.read_until(kPressKeyShown);
      ASSERT_TRUE(key_wait_mode(pty));
    } else {
      pty.send("9");  // a line begun: it is shown again after the prompt, and goes on
      pty.read_until("9");
    }
    pty.send("\x1a");
    ASSERT_TRUE(becomes(job, 'T')) << "the program did not stop";
    std::string stopped = pty.read_for(200);
    EXPECT_TRUE(stopped.ends_with(kOwnColors)) << stopped;
    expect_same_mode(pty.mode(), before);
    kill(job, SIGCONT);
    std::string again = pty.read_until(at_key_wait ? kPressKeyShown : kMenuPrompt);
    EXPECT_NE(again.find("\x1b[0;97;104m"), std::string::npos) << again;  // its colours again
    if (at_key_wait) {
      ASSERT_TRUE(key_wait_mode(pty));
      pty.send("k");
      pty.read_until(kMenuPrompt);
    } else {
      EXPECT_EQ(pty.read_until("9"), "9");
      EXPECT_EQ(pty.mode().c_lflag, editing_mode(before).c_lflag);
      pty.send("\r");  // 9 is no choice of the menu
      pty.read_until(kPressKeyShown);
      pty.send("k");
      pty.read_until(kMenuPrompt);
    }
    int status = pty.leave();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  }
}

}  // namespace
