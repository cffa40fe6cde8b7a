// What only a terminal shows: colours, clearing, the unechoed key wait, and the terminal given back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "harness.h"

namespace {

const std::string kStartColors = "\x1b[0;97;104m";  // bright white on light blue

TEST(Terminal, ColoursAndClearingReachATerminal) {
  TempDir dir;
  dir.write("xsxxk.txt", record({1, "张三", "男", 18, "b", "a", "t", "m"}));
  PtySession pty(dir);
  std::string start = pty.read_until(kMenuPrompt);
  EXPECT_EQ(start, kStartColors + kClear + on_terminal(kMainMenu));
  pty.send("6\n");
  std::string listing = pty.read_until(kPressKeyShown);
  EXPECT_EQ(listing, on_terminal("6\n") + kStartColors + kClear + on_terminal(kListHead) +
                         on_terminal(" 1        张三     男    18   b          a          t              m   "
                                     "                \n") +
                         on_terminal(kPressKey));
  pty.send(" ");
  pty.read_until(kMenuPrompt);
  pty.send("0\n");
  pty.read_until(kPressKeyShown);
  pty.send("q");
  std::string rest = pty.read_to_end();
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(rest.ends_with(kOwnColors)) << rest;  // the terminal's own colours back at the end
}

TEST(Terminal, NoEscapesForADumbTerminalAndNoColoursWhenAskedForNone) {
  struct Case {
    std::string env;
    bool clears;
  } cases[] = {{"TERM=dumb", false}, {"NO_COLOR=1", true}};
  for (const Case& c : cases) {
    TempDir dir;
    PtySession pty(dir, {c.env});
    std::string shown = pty.read_until(kMenuPrompt);
    pty.send("6\n");
    shown += pty.read_until(kPressKeyShown);
    pty.send("x");
    shown += pty.read_until(kMenuPrompt);
    pty.send("0\n");
    shown += pty.read_until(kPressKeyShown);
    pty.send("x");
    shown += pty.read_to_end();
    pty.wait();
    EXPECT_EQ(shown.find("\x1b[0"), std::string::npos) << c.env;  // no colour, nor a reset of one
    EXPECT_EQ(shown.find(kClear) != std::string::npos, c.clears) << c.env;
    if (!c.clears) {
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << c.env;
    }
  }
}

TEST(Terminal, KeyWaitWaitsForOneUnechoedKeyAndRestoresTheMode) {
  TempDir dir;
  PtySession pty(dir);
  termios before = pty.mode_as_found();
  pty.read_until(kMenuPrompt);
  pty.send("9\n");
  pty.read_until(kPressKeyShown);
  EXPECT_EQ(pty.read_for(300), "");  // nothing goes on before a key is pressed
  termios waiting = pty.mode();
  EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(waiting.c_lflag & ISIG, 0u);  // Ctrl-C stays a signal
  pty.send("k");
  std::string after = pty.read_until(kMenuPrompt);
  EXPECT_EQ(after, kClear + on_terminal(kMainMenu));            // the key is not echoed
  EXPECT_EQ(pty.mode().c_lflag, editing_mode(before).c_lflag);  // the next line is edited
  pty.leave();
}

// One press of an arrow key or of a Chinese character is one key: none of its bytes reaches the next read.
TEST(Terminal, KeyWaitTakesAllTheBytesOfOneKeyPress) {
  for (std::string key : {"\x1b[A", "\x1bOP", "\x1b[15~", "张"}) {
    TempDir dir;
    PtySession pty(dir);
    pty.read_until(kMenuPrompt);
    pty.send("9\n");
    pty.read_until(kPressKeyShown);
    EXPECT_EQ(pty.mode().c_lflag & (ECHO | ICANON), 0u) << "the prompt showed while a key would still echo";
    pty.send(key);
    std::string after = pty.read_until(kMenuPrompt);
    EXPECT_EQ(after, kClear + on_terminal(kMainMenu));
    EXPECT_EQ(pty.read_for(200), "") << "a second menu: the key's bytes were read as an answer";
    int status = pty.leave();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// What was typed after the answer on the same line stays for the next read, not for the key wait.
TEST(Terminal, KeyWaitLeavesTheRestOfTheTypedLineForTheNextRead) {
  TempDir dir;
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  pty.send("9 0\n");
  pty.read_until(kPressKeyShown);
  EXPECT_EQ(pty.read_for(200), "");
  pty.send("k");
  pty.read_until(kMenuPrompt);
  pty.read_until(kPressKeyShown);  // 0 was taken from the line without typing it again
  pty.send("k");
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The main menu is 27 lines high and a listing row 88 columns wide: a smaller window is told at the start,
// and the program goes on after a key.
TEST(Terminal, AWindowTooSmallForTheScreensIsToldAtTheStart) {
  struct Case {
    Window window;
    std::string env;
    bool told;
  } cases[] =
      {
          {kCommonWindow, "NO_COLOR=", true},  {{27, 87}, "NO_COLOR=", true},
          {{26, 88}, "NO_COLOR=", true},       {{27, 88}, "NO_COLOR=", false},
          {kCommonWindow, "TERM=dumb", false},  // a terminal without escapes shows no screens to fit
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.columns) + "x" + std::to_string(c.window.lines) + " " + c.env);
    TempDir dir;
    PtySession pty(dir, {c.env}, {}, c.window);
    if (c.told) {
      std::string notice = pty.read_until(kPressKeyShown);
      EXPECT_EQ(notice, kStartColors + kClear +
                            on_terminal("\n注意：本程序的画面需要至少 88 列、27 行的终端窗口，当前窗口为 " +
                                        std::to_string(c.window.columns) + " 列、" +
                                        std::to_string(c.window.lines) + " 行。" + kPressKey));
      pty.send("k");
    }
    std::string menu = pty.read_until(kMenuPrompt);
    EXPECT_TRUE(menu.ends_with(on_terminal(kMainMenu))) << menu;
    EXPECT_EQ(menu.find("注意："), std::string::npos) << menu;
    EXPECT_EQ(pty.leave(), 0);
  }
}

}  // namespace
