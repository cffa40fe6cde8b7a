// The delete screen (menu choice 4): deleting by number and by name, the table closing up, the one save when
// the screen is left, and what it does with bad input.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string kAskNumber = "请输入删除的学生学号：";
const std::string kAskName = "请输入删除的姓名：";
// By number the question stands on the success message's line; by name it stands below it.
const std::string kDeletedByNumber = "删除成功！是否继续删除【Y/N】";
const std::string kDeletedByName = "删除成功！\n是否继续删除【Y/N】";
const std::string kNothingFound = "没有找到要删除的信息！是否继续删除【Y/N】：";

const std::string kZhang = record({1002, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1001, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kWang = record({1002, "王五", "男", 20, "1999.3.3", "广州", "137", "ww@a.cn"});
const std::string kZhangRow =
    " 1002     张三     男    18   2001.1.1   北京       13800000000    zs@a.cn             \n";
const std::string kLiRow =
    " 1001     李四     女    19   2000.2.2   上海       13900000000    ls@a.cn             \n";
const std::string kWangRow =
    " 1002     王五     男    20   1999.3.3   广州       137            ww@a.cn             \n";

TEST(Shanchu, SharedNumberDeletesFirstInTableOrderThenSecond) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang + kLi + kWang);
  Result r = run_piped(dir, "4\n1\n1002\nn\n4\n1\n1002\ny\n1\n1002\nn\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kDeleteMenu + kAskNumber + kDeletedByNumber + kListHead + kLiRow + kWangRow +
                       kPressKey + kMainMenu + kDeleteMenu + kAskNumber + kDeletedByNumber + kDeleteMenu +
                       kAskNumber + kNothingFound + kListHead + kLiRow + kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), kLi);
  EXPECT_EQ(dir.read("newstudk.txt"), kLi);
}

TEST(Shanchu, DeletingFirstOfThreeByNameKeepsTheOthersInOrder) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang + kLi + kWang);
  Result r = run_piped(dir, "4\n2\n张三\nN\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kDeleteMenu + kAskName + kDeletedByName + kListHead + kLiRow + kWangRow +
                       kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), kLi + kWang);
}

TEST(Shanchu, DeletingTheOnlyRecordEmptiesTheStoreFile) {
  TempDir dir;
  dir.write("xsxxk.txt", kLi);
  Result r = run_piped(dir, "4\n1\n1001\nn\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kDeleteMenu + kAskNumber + kDeletedByNumber + kListHead + kPressKey +
                       kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), "");
  EXPECT_EQ(dir.read("newstudk.txt"), "");
}

TEST(Shanchu, EmptyTableFindsNothingAndLeavingWritesAnEmptyStoreFile) {
  TempDir dir;  // no store file at all: the table starts empty
  Result r = run_piped(dir, "4\n1\n1001\ny\n2\n张三\nn\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kDeleteMenu + kAskNumber + kNothingFound + kDeleteMenu + kAskName +
                       kNothingFound + kListHead + kPressKey + kMainMenu + kPressKey);
  ASSERT_TRUE(dir.exists("xsxxk.txt"));
  EXPECT_EQ(dir.read("xsxxk.txt"), "");
}

// Whatever the menu gets besides 1 and 2 shows it again below, without a key prompt; a non-number is
// dropped with the rest of its line. Only an answer beginning with n or N leaves the screen.
TEST(Shanchu, MenuAndNumberPromptAskAgainOnAnythingElse) {
  struct Case {
    const char* name;
    const char* typed;  // on the delete screen
    std::string screen;
  } cases[] = {
      {"kind 3", "3\n1\n1001\nn\n", kDeleteMenu + kDeleteMenu + kAskNumber + kDeletedByNumber},
      {"kind 0 and -1", "0\n-1\n1\n1001\nn\n",
       kDeleteMenu + kDeleteMenu + kDeleteMenu + kAskNumber + kDeletedByNumber},
      {"letters as the kind", "abc 2\n1\n1001\nn\n",
       kDeleteMenu + kDeleteMenu + kAskNumber + kDeletedByNumber},
      {"letters as the number", "1\nx1001 1002\n1001\nn\n",
       kDeleteMenu + kAskNumber + kAskNumber + kDeletedByNumber},
      {"a number beyond 32 bits", "1\n4294968297\n1001\nn\n",
       kDeleteMenu + kAskNumber + kAskNumber + kDeletedByNumber},
      {"an answer neither y nor n", "1\n1002\nok\n1\n1001\nn\n",
       kDeleteMenu + kAskNumber + kNothingFound + kDeleteMenu + kAskNumber + kDeletedByNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("xsxxk.txt", kLi);
    Result r = run_piped(dir, std::string("4\n") + c.typed + "0\n");
    EXPECT_EQ(r.out, kMainMenu + c.screen + kListHead + kPressKey + kMainMenu + kPressKey);
    EXPECT_EQ(dir.read("xsxxk.txt"), "");
  }
}

// Sixteen characters make the number 1001; the seventeenth, "2", is the answer to the question (neither y
// nor n, so the menu comes back), and the next line deletes 1002.
TEST(Shanchu, NumberPromptTakesAtMostSixteenCharacters) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang + kLi);
  Result r = run_piped(dir, "4\n1\n00000000000010012\n1\n1002\nn\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kDeleteMenu + kAskNumber + kDeletedByNumber + kDeleteMenu + kAskNumber +
                       kDeletedByNumber + kListHead + kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), "");
}

// A typed name is compared with the whole field: neither a longer key (not even one that a cut to the
// field's room would make equal) nor a shorter one matches.
TEST(Shanchu, NameKeyMatchesOnlyTheWholeName) {
  struct Case {
    const char* stored;
    const char* typed;
    const char* row;
  } cases[] = {
      // one byte more than the field holds
      {"ABCDEFGHI", "ABCDEFGHIJ",
       " 101      ABCDEFGHI男    18   x          y          z              a@a                 \n"},
      // cut to the field's room at a character boundary, it would be the stored name
      {"欧阳娜娜", "欧阳娜娜娜",
       " 101      欧阳娜娜 男    18   x          y          z              a@a                 \n"},
      {"张三", "张",
       " 101      张三     男    18   x          y          z              a@a                 \n"},
      {"abc", "ABC",
       " 101      abc      男    18   x          y          z              a@a                 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    std::string stored = record({101, c.stored, "男", 18, "x", "y", "z", "a@a"});
    dir.write("xsxxk.txt", stored);
    Result r = run_piped(dir, std::string("4\n2\n") + c.typed + "\nn\n0\n");
    EXPECT_EQ(r.out, kMainMenu + kDeleteMenu + kAskName + kNothingFound + kListHead + c.row + kPressKey +
                         kMainMenu + kPressKey);
    EXPECT_EQ(dir.read("xsxxk.txt"), stored);
  }
}

TEST(Shanchu, EndOfInputLeavesTheScreenWithItsSave) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang + kLi);
  Result r = run_piped(dir, "4\n1\n1001\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kDeleteMenu + kAskNumber + kDeletedByNumber + kListHead + kZhangRow + "\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
  EXPECT_EQ(dir.read("newstudk.txt"), kZhang);
}

// On a terminal: purple with bright white, the screen cleared on entry only, each later menu printed
// below; the store file is rewritten only when the screen is left.
TEST(ShanchuOnTerminal, ClearsOnceAndSavesOnlyWhenLeft) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang + kLi);
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  pty.send("4\n");
  std::string shown = pty.read_until("1-2：");
  pty.send("3\n");
  shown += pty.read_until("1-2：");
  pty.send("1\n");
  shown += pty.read_until(kAskNumber);
  pty.send("1002\n");
  shown += pty.read_until("【Y/N】");
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
  pty.send("n\n");
  shown += pty.read_until("按任意键继续！\r\n");
  EXPECT_EQ(shown, "4\r\n\x1b[0;97;45m\x1b[H\x1b[2J" + on_terminal(kDeleteMenu) + "3\r\n" +
                       on_terminal(kDeleteMenu) + "1\r\n" + kAskNumber + "1002\r\n" + kDeletedByNumber +
                       "n\r\n" + "\x1b[0;97;104m\x1b[H\x1b[2J" + on_terminal(kListHead + kLiRow + kPressKey));
  EXPECT_EQ(dir.read("xsxxk.txt"), kLi);
  pty.send("x");
  pty.read_until(kMenuPrompt);
  EXPECT_EQ(pty.leave(), 0);
}

}  // namespace
