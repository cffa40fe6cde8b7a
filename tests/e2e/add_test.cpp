// Adding records (menu choice 2): the count box, the eight fields, the save after every record, the
// continue box, and the full table.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string kNextGroup = "\n\n  前一组值已输入完毕，请接着输入下一组值！\n";
const std::string kTableFull = "\n登记表已满（最多 40 条记录），不能再添加。";

const std::string kThree = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                           record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}) +
                           record({-3, "王五", "男", -1, "1999.3.3", "广州", "137", "ww@a.cn"});
const std::string kThreeRows =
    " 1001     张三     男    18   2001.1.1   北京       13800000000    zs@a.cn             \n"
    " 1002     李四     女    19   2000.2.2   上海       13900000000    ls@a.cn             \n"
    "-3        王五     男   -1    1999.3.3   广州       137            ww@a.cn             \n";

const std::string kZhaoTyped = "1004 赵六 女 20 2002.4.4 深圳 136 zl@a.cn\n";
const std::string kZhao = record({1004, "赵六", "女", 20, "2002.4.4", "深圳", "136", "zl@a.cn"});
const std::string kZhaoRow =
    " 1004     赵六     女    20   2002.4.4   深圳       136            zl@a.cn             \n";

std::string times(int count, const std::string& text) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

TEST(Add, OneRecordGoesLastAndIsSavedAtOnce) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree);
  Result r = run_piped(dir, "2\n1\n" + kZhaoTyped + "2\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kCountBox + kFieldPrompts + kMoreBox + kListHead + kThreeRows + kZhaoRow +
                       kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), kThree + kZhao);
  EXPECT_EQ(dir.read("newstudk.txt"), kThree + kZhao);
}

// No count, or none to add, goes straight to the continue box; every answer but 1 leaves.
TEST(Add, CountOfZeroOrLessAsksAtOnceWhetherToGoOn) {
  struct Case {
    const char* count;
    const char* answer;
  } cases[] = {{"0", "2"}, {"0", "3"}, {"-1", "0"}, {"0", "-5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("count ") + c.count + ", answer " + c.answer);
    TempDir dir;
    dir.write("xsxxk.txt", kThree);
    Result r = run_piped(dir, std::string("2\n") + c.count + "\n" + c.answer + "\n0\n");
    EXPECT_EQ(r.out,
              kMainMenu + kCountBox + kMoreBox + kListHead + kThreeRows + kPressKey + kMainMenu + kPressKey);
    EXPECT_EQ(dir.read("xsxxk.txt"), kThree);
  }
}

// The register built from no store file: two records in one go, then 1 for another round that adds none.
TEST(Add, SeveralRecordsEachEndWithTheNextGroupMessageAndOneAsksAgain) {
  TempDir dir;
  Result r = run_piped(
      dir, "2\n2\n" + kZhaoTyped + "1005\n钱七\n男\n21\n2003.5.5\n杭州\n135\nqq@a.cn\n1\n0\n2\n0\n");
  EXPECT_EQ(r.out,
            kMainMenu + kCountBox + kFieldPrompts + kNextGroup + kFieldPrompts + kNextGroup + kMoreBox +
                kCountBox + kMoreBox + kListHead + kZhaoRow +
                " 1005     钱七     男    21   2003.5.5   杭州       135            qq@a.cn             \n" +
                kPressKey + kMainMenu + kPressKey);
  std::string both = kZhao + record({1005, "钱七", "男", 21, "2003.5.5", "杭州", "135", "qq@a.cn"});
  EXPECT_EQ(dir.read("xsxxk.txt"), both);
  EXPECT_EQ(dir.read("newstudk.txt"), both);
}

// The name prompt takes one word; the second word answers the sex prompt, which then does not wait.
TEST(Add, TwoWordsAtTheNamePromptGiveNameAndSex) {
  TempDir dir;
  Result r = run_piped(dir, "2\n1\n1004\n赵六 女\n20\n2002.4.4\n深圳\n136\nzl@a.cn\n2\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kCountBox + kFieldPrompts + kMoreBox + kListHead + kZhaoRow + kPressKey +
                       kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhao);
}

// What is no number (letters, or beyond 32 bits) throws away its line and asks the same question again.
TEST(Add, NonNumbersAreAskedForAgain) {
  TempDir dir;
  Result r =
      run_piped(dir,
                "2\nmany\n1\nabc 1004\n99999999999\n1004 赵六 女 twenty 21\n20 2002.4.4 深圳 136 zl@a.cn\n"
                "是\n2\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kCountBox + kCountBox + "学号：学号：学号：名字：性别：年龄：年龄：" +
                       "出生日期：地址：电话号码：mail：" + kMoreBox + kMoreBox + kListHead + kZhaoRow +
                       kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhao);
}

// The record finished before the input ends is saved; the one cut off is not added.
TEST(Add, EndOfInputInARecordKeepsOnlyTheFinishedOnes) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree);
  Result r = run_piped(dir, "2\n2\n" + kZhaoTyped + "1005 钱七");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kCountBox + kFieldPrompts + kNextGroup + "学号：名字：性别：" + kListHead +
                       kThreeRows + kZhaoRow + "\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kThree + kZhao);
  EXPECT_EQ(dir.read("newstudk.txt"), kThree + kZhao);
}

TEST(Add, EndOfInputAtTheCountOrTheContinueBoxLeavesTheTableAsItIs) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree);
  Result at_count = run_piped(dir, "2\n");
  EXPECT_EQ(at_count.exit_code, 0);
  EXPECT_EQ(at_count.out, kMainMenu + kCountBox + kListHead + kThreeRows + "\n");
  Result at_more = run_piped(dir, "2\n1\n" + kZhaoTyped);
  EXPECT_EQ(at_more.exit_code, 0);
  EXPECT_EQ(at_more.out,
            kMainMenu + kCountBox + kFieldPrompts + kMoreBox + kListHead + kThreeRows + kZhaoRow + "\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kThree + kZhao);
  EXPECT_EQ(dir.read("newstudk.txt"), kThree + kZhao);
}

// Typed bytes that are no UTF-8 become "?"; a character that GBK lacks is kept as its four GB18030 bytes,
// the euro sign as its one CP936 byte; a word too long for its field is cut to the field's room at a
// character boundary.
TEST(Add, TypedWordsKeepWholeCharactersWithinTheirFields) {
  TempDir dir;
  const std::string rare = "\xf0\xa0\x80\x80";  // U+20000, which only GB18030 holds
  Result r = run_piped(dir, "2\n1\n7 张" + rare +
                                "三李 \xff\xe5\xbc男男 1 €2001.1.1x abcdefghijk 1234567890123456 " +
                                "abcdefghijklmnopqrstuvwxyz\n2\n0\n");
  // Each value cut or with bytes that are no character is told in a line right after its prompt.
  const std::string told =
      "学号：名字：注意：此项最多 9 个字节，只保存了“张" + rare +
      "三”。\n"
      "性别：注意：此项最多 5 个字节，且其中有不是字符的字节（已换成“?”），只保存了“???男”。\n"
      "年龄：出生日期：注意：此项最多 9 个字节，只保存了“€2001.1.1”。\n"
      "地址：注意：此项最多 9 个字节，只保存了“abcdefghi”。\n"
      "电话号码：注意：此项最多 14 个字节，只保存了“12345678901234”。\n"
      "mail：注意：此项最多 20 个字节，只保存了“abcdefghijklmnopqrst”。\n";
  EXPECT_EQ(r.out, kMainMenu + kCountBox + told + kMoreBox + kListHead + " 7        张" + rare +
                       "三   ???男 1    €2001.1.1  abcdefghi  12345678901234 abcdefghijklmnopqrst\n" +
                       kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), "7\n" + gbk("张") + "\x95\x32\x82\x36" + gbk("三") + "\n???" + gbk("男") +
                                       "\n1\n\x80" +
                                       "2001.1.1\nabcdefghi\n12345678901234\nabcdefghijklmnopqrst\n");
}

const std::string kSame = record({1, "甲", "男", 18, "2001.1.1", "北京", "138", "a@b.cn"});
const std::string kSameRow =
    " 1        甲       男    18   2001.1.1   北京       138            a@b.cn              \n";

// Asked for three with one slot free: the last slot is filled, then the user is told and no more is read.
TEST(Add, FillsTheLastFreeSlotThenSaysTheTableIsFull) {
  TempDir dir;
  dir.write("xsxxk.txt", times(39, kSame));
  Result r = run_piped(dir, "2\n3\n" + kZhaoTyped + "2\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kCountBox + kFieldPrompts + kNextGroup + kTableFull + kPressKey + kMoreBox +
                       kListHead + times(39, kSameRow) + kZhaoRow + kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), times(39, kSame) + kZhao);
  EXPECT_EQ(dir.read("newstudk.txt"), times(39, kSame) + kZhao);
}

TEST(Add, FullTableTakesNoRecordAndLeavesTheStoreFileAlone) {
  TempDir dir;
  dir.write("xsxxk.txt", times(40, kSame));
  Result r = run_piped(dir, "2\n1\n2\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kCountBox + kTableFull + kPressKey + kMoreBox + kListHead +
                       times(40, kSameRow) + kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("xsxxk.txt"), times(40, kSame));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
}

const std::string kAddColors = "\x1b[0;97;101m";  // bright white on light red

TEST(AddOnTerminal, IsBrightWhiteOnLightRedAndSavesBeforeTheContinueBox) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree);
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  pty.send("2\r");
  std::string count_box = "2\r\n" + kAddColors + kClear + on_terminal(kCountBox);
  EXPECT_EQ(pty.read_until(count_box), count_box);
  pty.send("1\r");
  pty.read_until("学号：");
  pty.send("1004\r赵六 女\r");
  // The second word answers the sex prompt, so the age prompt follows it at once.
  pty.read_until("性别：年龄：");
  pty.send("20 2002.4.4 深圳 136 zl@a.cn\r");
  pty.read_until(kClear + on_terminal(kMoreBox));
  EXPECT_EQ(dir.read("xsxxk.txt"), kThree + kZhao);
  pty.send("2\r");
  pty.read_until(on_terminal(kPressKey));
  pty.send("x");
  pty.read_until(kMenuPrompt);
  pty.send("0\r");
  pty.read_until(on_terminal(kPressKey));
  pty.send("x");
  EXPECT_EQ(pty.wait(), 0);
}

TEST(AddOnTerminal, FullTableNoticeWaitsForAKey) {
  TempDir dir;
  dir.write("xsxxk.txt", times(40, kSame));
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  pty.send("2\r");
  pty.read_until("*\r\n");
  pty.send("1\r");
  pty.read_until(on_terminal(kTableFull + kPressKey));
  EXPECT_EQ(pty.read_for(300), "");
  pty.send("x");
  pty.read_until(on_terminal(kMoreBox));
}

}  // namespace
