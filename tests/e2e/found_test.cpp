// Searching records (menu choice 5): the search menu, the six keys, exact matching, and the questions
// that follow a search.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Output is compared byte for byte, so the blank lines before the box and the missing line end
// after the prompt both count.
const std::string kSearchMenu =
    "\n\n\n"
    "      |=============================|\n"
    "      |=============================|\n"
    "      |    请选择要查询的项目：     |\n"
    "      |=============================|\n"
    "      |    1.学号       2.姓名      |\n"
    "      |=============================|\n"
    "      |   3.性别       4.年龄       |\n"
    "      |=============================|\n"
    "      |    5.出生日期   6.地址      |\n"
    "      |=============================|\n"
    "      |          7.取消             |\n"
    "      |=============================|\n"
    "      |=============================|\n"
    "请选择想要查询的项目1-7：";
const std::string kFoundHead =
    "查询到的信息如下：\n"
    "  学号    姓名    性别  年龄  出生年月    地址        电话号码       mail\n";
const std::string kAgain = "是否继续查询：(Y/N)";
// Differs from a hit in having no heading: kFoundHead must not appear when nothing matches, and
// the same Y/N question follows straight after the message.
const std::string kNoMatch = "\n\n查无此人！\n是否继续查询：(Y/N)";

// Each record has a near miss elsewhere in the table: a longer number, another case, a longer word.
const std::string kStore = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                           record({1002, "Li", "男生", 19, "2000.2.2", "上海", "13900000000", "li@a.cn"}) +
                           record({10010, "li", "女", 18, "2001.1.10", "北京市", "137", "l2@a.cn"}) +
                           record({-3, "张三张三", "男", -1, "1999.3.3", "北京", "136", "ww@a.cn"});
// The expected rows are written out by hand, not built by code. The number takes ten columns, the
// first for a sign or a space, and the name takes eight display columns and a space, each Chinese
// character counting as two.
const std::string kZhang =
    " 1001     张三     男    18   2001.1.1   北京       13800000000    zs@a.cn             \n";
const std::string kLi =
    " 1002     Li       男生  19   2000.2.2   上海       13900000000    li@a.cn             \n";
const std::string kLower =
    " 10010    li       女    18   2001.1.10  北京市     137            l2@a.cn             \n";
// The tightest row: 张三张三 fills the eight columns of the name, and the minus signs of -3 and -1
// stand where the other rows have a space.
const std::string kLong =
    "-3        张三张三 男   -1    1999.3.3   北京       136            ww@a.cn             \n";

// Each case gets a fresh folder and one complete run, so a failure points to a single key. The
// near misses show what equality means here: 100 finds neither 1001 nor 10010, LI does not find
// Li, while +19 is read as a number and finds age 19.
TEST(Found, ListsEveryRecordWhoseWholeFieldEqualsTheKey) {
  struct Case {
    const char* choice;
    const char* key;
    std::string shown;  // what follows the key's prompt, up to the Y/N answer
  } cases[] = {
      {"1", "1001", kFoundHead + kZhang + kAgain},
      {"1", "-3", kFoundHead + kLong + kAgain},
      {"1", "100", kNoMatch},
      {"2", "Li", kFoundHead + kLi + kAgain},
      {"2", "张三", kFoundHead + kZhang + kAgain},
      {"2", "LI", kNoMatch},
      // Longer than the name field holds: cut to the field's room it would equal "张三张三".
      {"2", "张三张三张", kNoMatch},
      {"3", "男", kFoundHead + kZhang + kLong + kAgain},
      {"3", "男生", kFoundHead + kLi + kAgain},
      {"4", "18", kFoundHead + kZhang + kLower + kAgain},
      {"4", "+19", kFoundHead + kLi + kAgain},
      {"4", "20", kNoMatch},
      {"5", "2001.1.1", kFoundHead + kZhang + kAgain},
      {"5", "2001.1", kNoMatch},
      {"6", "北京", kFoundHead + kZhang + kLong + kAgain},
      {"6", "北", kNoMatch},
  };
  // Indexed by the digit of the choice, so "4" picks the age prompt. Entry 0 only fills the place,
  // as no case uses choice 0.
  const char* prompts[] = {"",
                           "请输入查询学号：",
                           "请输入学生姓名：",
                           "请输入学生性别：",
                           "请输入学生年龄：",
                           "请输入学生出生日期：",
                           "请输入学生地址："};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("choice ") + c.choice + ", key " + c.key);
    TempDir dir;
    dir.write("xsxxk.txt", kStore);
    // For the first case the input is 5, 1, 1001, n, 0: open the search, choose the number, give
    // the key, decline another search, then leave from the main menu.
    Result r = run_piped(dir, std::string("5\n") + c.choice + "\n" + c.key + "\nn\n0\n");
    EXPECT_EQ(r.out, kMainMenu + kSearchMenu + prompts[c.choice[0] - '0'] + c.shown + kPressKey + kMainMenu +
                         kPressKey);
    // Searching must leave the store file byte for byte as it was.
    EXPECT_EQ(dir.read("xsxxk.txt"), kStore);
  }
}

// Only an answer beginning with n or N leaves; the no-match message is the second search's own.
TEST(Found, SearchesAgainUntilTheAnswerBeginsWithN) {
  TempDir dir;
  dir.write("xsxxk.txt", kStore);
  // "yes" and "是" both lead back to the search menu and "No" leaves. The hit comes before the
  // miss, so rows left over from 张三 would show up in the answer for 王五.
  Result r = run_piped(dir, "5\n2\n张三\nyes\n2\n王五\n是\n4\n19\nNo\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kSearchMenu + "请输入学生姓名：" + kFoundHead + kZhang + kAgain + kSearchMenu +
                       "请输入学生姓名：" + kNoMatch + kSearchMenu + "请输入学生年龄：" + kFoundHead + kLi +
                       kAgain + kPressKey + kMainMenu + kPressKey);
}

// 7 leaves without a listing; any other number, or no number, shows the menu again and asks for no key.
TEST(Found, SevenLeavesAndOtherChoicesShowTheMenuAgain) {
  TempDir dir;
  dir.write("xsxxk.txt", kStore);
  Result r = run_piped(dir, "5\n9\n0\n-1\n8\nabc 1\n7\n0\n");
  // Six menus: the first one, then one more after each of 9, 0, -1, 8 and "abc 1". The last counts
  // as a single answer, so the 1 behind abc is not taken as a choice.
  EXPECT_EQ(r.out, kMainMenu + kSearchMenu + kSearchMenu + kSearchMenu + kSearchMenu + kSearchMenu +
                       kSearchMenu + kPressKey + kMainMenu + kPressKey);
}

TEST(Found, NonNumberKeysAreAskedForAgain) {
  TempDir dir;
  dir.write("xsxxk.txt", kStore);
  // "abc 1001" is refused as a whole line, and 99999999999 is beyond a 32-bit int. With the first
  // prompt that makes three for the number; "eighteen" makes two for the age.
  Result r = run_piped(dir, "5\n1\nabc 1001\n99999999999\n1001\ny\n4\neighteen\n19\nn\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kSearchMenu + "请输入查询学号：请输入查询学号：请输入查询学号：" + kFoundHead +
                       kZhang + kAgain + kSearchMenu + "请输入学生年龄：请输入学生年龄：" + kFoundHead + kLi +
                       kAgain + kPressKey + kMainMenu + kPressKey);
}

TEST(Found, EmptyTableMatchesNothing) {
  TempDir dir;
  // The folder has no store file. Key 0 is a valid number, so a blank entry wrongly searched
  // beyond the end of the table could show up as a match.
  Result r = run_piped(dir, "5\n1\n0\ny\n3\n男\nn\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kSearchMenu + "请输入查询学号：" + kNoMatch + kSearchMenu +
                       "请输入学生性别：" + kNoMatch + kPressKey + kMainMenu + kPressKey);
}

// Wherever the input ends, the screen is left, the program ends and the snapshot is written.
TEST(Found, EndOfInputLeavesTheScreenAndEndsTheProgram) {
  struct Case {
    const char* input;
    // What comes between the main menu and the end of the input. The run then adds one line end,
    // with no key prompt and no second main menu.
    std::string shown;
  } cases[] = {
      {"5\n", kSearchMenu},
      {"5\n2\n", kSearchMenu + "请输入学生姓名："},
      {"5\n1\n", kSearchMenu + "请输入查询学号："},
      {"5\n2\n张三\n", kSearchMenu + "请输入学生姓名：" + kFoundHead + kZhang + kAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    dir.write("xsxxk.txt", kStore);
    Result r = run_piped(dir, c.input);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kMainMenu + c.shown + "\n");
    EXPECT_EQ(dir.read("newstudk.txt"), kStore);
  }
}

TEST(FoundOnTerminal, IsBrightWhiteOnLightRedAndTheMenuKeepsTheColours) {
  const std::string colors = "\x1b[0;97;101m";  // bright white on light red
  TempDir dir;
  dir.write("xsxxk.txt", kStore);
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  pty.send("5\r");
  // read_until returns everything up to and including the marker, so comparing the result with the
  // marker itself proves that nothing else was shown before it. The colours must come before the
  // clearing, which fills the screen with them.
  std::string menu = "5\r\n" + colors + kClear + on_terminal(kSearchMenu);
  EXPECT_EQ(pty.read_until(menu), menu);
  pty.send("7\r");
  std::string left = "7\r\n" + on_terminal(kPressKey);
  EXPECT_EQ(pty.read_until(left), left);
  pty.send("x");
  // No colour sequence may stand before the main menu, which is how the test sees that the search
  // colours stay. The x pressed to go on must not be echoed either.
  std::string main_menu = kClear + on_terminal(kMainMenu);
  EXPECT_EQ(pty.read_until(main_menu), main_menu);
  pty.send("0\r");
  pty.read_until(on_terminal(kPressKey));
  pty.send("x");
  EXPECT_EQ(pty.wait(), 0);
}

}  // namespace
