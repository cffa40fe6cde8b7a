// The decisions about the Windows console's window: its size for the screens, and the wait before a
// window that closes with the program.
#include "console/window_rules.h"

#include <gtest/gtest.h>

namespace {

constexpr WindowSize kScreens{88, 27};

// The buffer grows only where it is smaller than the new window: 25 lines become 27, 9001 stay. If
// the screen is too small in either direction nothing changes, so 80 columns stay 80 on a screen
// 160 wide but 24 lines high.
TEST(WindowRules, AConsoleIsWidenedAsFarAsTheScreensNeedWhereTheScreenAllowsIt) {
  struct Case {
    const char* what;
    // Each size lists the window, the buffer, then the largest window the screen allows, as
    // columns and lines.
    ConsoleSize now, fitted;
  };
  const Case cases[] = {
      {"the old console of 80 columns, a long buffer",
       {{80, 25}, {80, 9001}, {200, 60}},
       {{88, 27}, {88, 9001}, {200, 60}}},
      {"a buffer no larger than its window",
       {{80, 25}, {80, 25}, {200, 60}},
       {{88, 27}, {88, 27}, {200, 60}}},
      {"wide enough, too low: the width is kept",
       {{120, 20}, {120, 20}, {200, 60}},
       {{120, 27}, {120, 27}, {200, 60}}},
      {"large enough already", {{88, 27}, {88, 27}, {88, 27}}, {{88, 27}, {88, 27}, {88, 27}}},
      {"the screen cannot show 27 lines", {{80, 24}, {80, 300}, {160, 24}}, {{80, 24}, {80, 300}, {160, 24}}},
      {"the screen cannot show 88 columns", {{80, 24}, {80, 300}, {80, 50}}, {{80, 24}, {80, 300}, {80, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleSize to = fitted(c.now, kScreens);
    EXPECT_EQ(to.window, c.fitted.window);
    EXPECT_EQ(to.buffer, c.fitted.buffer);
  }
}

// The first value counts the processes on the console, and only exactly 1 means the window is the
// program's own; 0 stands for unknown and does not wait.
TEST(WindowRules, OnlyAWindowOfItsOwnWithSomethingLeftToReadWaitsBeforeItCloses) {
  struct Case {
    const char* what;
    Closing closing;
    bool waits;
  };
  // Every later row differs from the first in a single value, so each condition is shown to
  // prevent the wait by itself.
  const Case cases[] = {
      {"double-clicked, a refusal just written", {1, true, true, false}, true},
      {"started from cmd or PowerShell: the shell shares the console", {2, true, true, false}, false},
      {"the console's process list not known", {0, true, true, false}, false},
      {"standard input a pipe or file", {1, false, true, false}, false},
      {"nothing written since the last key", {1, true, false, false}, false},
      {"Ctrl-C or the window being closed", {1, true, true, true}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(waits_before_closing(c.closing), c.waits) << c.what;
}

}  // namespace
