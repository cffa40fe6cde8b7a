// Sorting (menu choice 7): the table in ascending student number, saved, then listed by the main loop.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string kZhao = record({3, "赵六", "女", 21, "1998.4.4", "深圳", "136", "zl@a.cn"});
const std::string kQian = record({1, "钱七", "男", 22, "1997.5.5", "杭州", "135", "qq@a.cn"});
const std::string kSun = record({2, "孙八", "女", 23, "1996.6.6", "南京", "134", "sb@a.cn"});
const std::string kZhaoRow =
    " 3        赵六     女    21   1998.4.4   深圳       136            zl@a.cn             \n";
const std::string kQianRow =
    " 1        钱七     男    22   1997.5.5   杭州       135            qq@a.cn             \n";
const std::string kSunRow =
    " 2        孙八     女    23   1996.6.6   南京       134            sb@a.cn             \n";

const std::string kA = record({2, "A", "男", 18, "x", "y", "z", "a@a"});
const std::string kB = record({2, "B", "男", 18, "x", "y", "z", "b@a"});
const std::string kC = record({1, "C", "男", 18, "x", "y", "z", "c@a"});

const std::string kHighest = record({2147483647, "周大", "男", 18, "x", "y", "z", "z@a"});
const std::string kLowest = record({-2147483648L, "吴二", "男", 18, "x", "y", "z", "w@a"});
const std::string kZero = record({0, "郑三", "男", 18, "x", "y", "z", "x@a"});
const std::string kMinusFive = record({-5, "冯四", "男", -3, "x", "y", "z", "f@a"});

// The listing after a sort shows the store file, so its rows are also the order the file was saved in.
TEST(Paixu, SortsByStudentNumberSavesAndLists) {
  struct Case {
    const char* name;
    std::string store;  // empty: there is no store file
    std::string rows;
    std::string saved;
  } cases[] = {
      {"3, 1, 2", kZhao + kQian + kSun, kQianRow + kSunRow + kZhaoRow, kQian + kSun + kZhao},
      // The two records numbered 2 change places: C and A are exchanged over B's head.
      {"2(A), 2(B), 1(C)", kA + kB + kC,
       " 1        C        男    18   x          y          z              c@a                 \n"
       " 2        B        男    18   x          y          z              b@a                 \n"
       " 2        A        男    18   x          y          z              a@a                 \n",
       kC + kB + kA},
      // Equal numbers alone are never exchanged.
      {"2(A), 2(B)", kA + kB,
       " 2        A        男    18   x          y          z              a@a                 \n"
       " 2        B        男    18   x          y          z              b@a                 \n",
       kA + kB},
      // A signed comparison, without overflow at either end of the range.
      {"negative numbers", kHighest + kLowest + kZero + kMinusFive,
       "-2147483648吴二     男    18   x          y          z              w@a                 \n"
       "-5        冯四     男   -3    x          y          z              f@a                 \n"
       " 0        郑三     男    18   x          y          z              x@a                 \n"
       " 2147483647周大     男    18   x          y          z              z@a                 \n",
       kLowest + kMinusFive + kZero + kHighest},
      // One record, given on one line: the save writes it back in eight lines.
      {"one record", gbk("3 赵六 女 21 1998.4.4 深圳 136 zl@a.cn\n"), kZhaoRow, kZhao},
      {"empty table", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.store.empty()) dir.write("xsxxk.txt", c.store);
    Result r = run_piped(dir, "7\n0\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kMainMenu + kListHead + c.rows + kPressKey + kMainMenu + kPressKey);
    ASSERT_TRUE(dir.exists("xsxxk.txt"));
    EXPECT_EQ(dir.read("xsxxk.txt"), c.saved);
    EXPECT_EQ(dir.read("newstudk.txt"), c.saved);
  }
}

// Black on aqua, with nothing shown and nothing cleared before the listing takes over.
TEST(PaixuOnTerminal, SetsItsColoursAndLeavesTheScreenToTheListing) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhao + kQian);
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  pty.send("7\n");
  EXPECT_EQ(pty.read_until("按任意键继续！\r\n"),
            "7\r\n\x1b[0;30;46m\x1b[0;97;104m\x1b[H\x1b[2J" +
                on_terminal(kListHead + kQianRow + kZhaoRow + kPressKey));
  pty.send("x");
  pty.read_until(kMenuPrompt);
  EXPECT_EQ(pty.leave(), 0);
}

}  // namespace
