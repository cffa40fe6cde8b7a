// Ended by a signal, at a read or at the key wait: the terminal gets back its own mode and colours, and
// the program still ends by that signal, as its sender expects.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "harness.h"

namespace {

// Waits until the program has switched the terminal to the key wait's mode: no echo, no lines.
bool key_wait_mode(const PtySession& pty) {
  for (int tries = 0; tries < 200; ++tries) {
    if ((pty.mode().c_lflag & (ECHO | ICANON)) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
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
      termios before = pty.mode();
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
      std::string after = pty.read_for(2000);
      int status = pty.wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.signal) << "wait status " << status;
      EXPECT_TRUE(after.ends_with(kOwnColors)) << "after the signal the terminal showed: " << after;
      expect_same_mode(pty.mode(), before);
    }
  }
}

}  // namespace
