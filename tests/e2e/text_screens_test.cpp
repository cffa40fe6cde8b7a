// The help screen (menu choice 1) and the farewell screen (menu choice 8), after which the program ends.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The greeting stands above the top border.
const std::string kHelp =
    "|                              您好!                                      |\n"
    "|=========================================================================|\n"
    "|                                                                         |\n"
    "|                     欢迎进入青桐名册登记平台!                           |\n"
    "|                                                                         |\n"
    "|                请按照提示输入数字选择你要进行的操作!                    |\n"
    "|                                                                         |\n"
    "|                     改变学生信息会自动保存!                             |\n"
    "|                                                                         |\n"
    "|                           感谢您的使用!                                 |\n"
    "|                                                                         |\n"
    "|=========================================================================|\n";

// The top border has no left-hand bar.
const std::string kFarewell =
    "     ========================================|\n"
    "     |                                       |\n"
    "     |          青桐名册登记平台             |\n"
    "     |                                       |\n"
    "     |        青桐名册开发组  敬制           |\n"
    "     |                                       |\n"
    "     |         期待您的再次使用 !            |\n"
    "     |                                       |\n"
    "     |        云岚科技书院甲组0417           |\n"
    "     |                                       |\n"
    "     |=======================================|\n";

const std::string kOne = record({1001, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

TEST(Help, ShowsItsBoxAndReturnsToTheMenu) {
  TempDir dir;
  dir.write("xsxxk.txt", kOne);
  Result r = run_piped(dir, "1\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kHelp + kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), kOne);
}

// Whatever is typed after 8 is never read: the loop ends after the key wait.
TEST(Farewell, ShowsItsBoxThenEndsTheProgram) {
  TempDir dir;
  dir.write("xsxxk.txt", kOne);
  Result r = run_piped(dir, "8\n6\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kFarewell + kPressKey);
  EXPECT_EQ(dir.read("newstudk.txt"), kOne);
}

// Each screen sets its colours and clears the screen before its box; the key press then leads back to the
// menu after help and out of the program after the farewell.
TEST(TextScreensOnTerminal, SetTheirColoursAndClearBeforeTheBox) {
  struct Case {
    const char* choice;
    std::string colours;
    std::string box;
    bool ends_program;
  } cases[] = {
      {"1", "\x1b[0;37;45m", kHelp, false},     // white on purple
      {"8", "\x1b[0;97;46m", kFarewell, true},  // bright white on aqua
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    TempDir dir;
    PtySession pty(dir);
    pty.read_until(kMenuPrompt);
    pty.send(std::string(c.choice) + "\n");
    EXPECT_EQ(pty.read_until("按任意键继续！\r\n"),
              c.choice + std::string("\r\n") + c.colours + "\x1b[H\x1b[2J" + on_terminal(c.box + kPressKey));
    pty.send("x");
    if (!c.ends_program) {
      pty.read_until(kMenuPrompt);
      pty.send("0\n");
      pty.read_until("按任意键继续！");
      pty.send("x");
    }
    EXPECT_EQ(pty.wait(), 0);
    EXPECT_TRUE(dir.exists("newstudk.txt"));
  }
}

}  // namespace
