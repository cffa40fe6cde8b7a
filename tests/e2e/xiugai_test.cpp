// The modify screen (menu choice 3): finding records by number or name, changing their fields one at a
// time, each change shown and saved at once, and the two Y/N questions that decide where to go next.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "harness.h"

namespace {

// Shown when the modify screen opens and again after a Y at the closing question. 1 leads to the
// number prompt, 2 to the name prompt and 3 to the closing listing, while 0, 4 and -1 bring the
// same menu back. The text ends without a line break and piped input is not echoed, so in a
// transcript the next prompt follows directly on the colon.
const std::string kWhomMenu =
    "     |==========================================|\n"
    "     |             请选择修改的人               |\n"
    "     |==========================================|\n"
    "     |            1.学号     2.姓名             |\n"
    "     |==========================================|\n"
    "     |                 3.取消                   |\n"
    "     |==========================================|\n"
    "  请选择：";
const std::string kNumberPrompt = "请输入要修改的学生学号：";
const std::string kNamePrompt = "请输入要修改的学生姓名：";
// Choices 1 to 6 ask for a new value. 7 ends the record with no display and no save, whereas
// numbers outside the menu, such as 0, 9 or -1, still go through display, save and question with
// the record unchanged. The two leading line breaks belong to the menu.
const std::string kFieldsByNumber =
    "\n\n"
    "      |=======================================|\n"
    "      |          请选择要修改的项目：         |\n"
    "      |=======================================|\n"
    "      |         1.性别       2.年龄           |\n"
    "      |=======================================|\n"
    "      |         3.出生日期   4.地址           |\n"
    "      |=======================================|\n"
    "      |         5.电话号码   6.mail           |\n"
    "      |=======================================|\n"
    "      |                7.取消                 |\n"
    "      |=======================================|\n"
    "请选择想要修改的项目1-7：";
// Offers the same seven choices as the number variant but in another frame. Transcripts are
// compared whole, so the doubled top rule and the uneven last two rules have to stay exactly as
// the program prints them.
const std::string kFieldsByName =
    "\n\n"
    "      |============================|\n"
    "      |============================|\n"
    "      |     请选择要修改的项目：   |\n"
    "      |============================|\n"
    "      |    1.性别       2.年龄     |\n"
    "      |============================|\n"
    "      |    3.出生日期   4.地址     |\n"
    "      |============================|\n"
    "      |    5.电话号码   6.mail     |\n"
    "      |============================|\n"
    "      |           7.取消           |\n"
    "      |============================\n"
    "      |===========================|\n"
    "请选择想要修改的项目1-7：";
// The headings differ by variant, so a transcript also shows which search path printed the record.
const std::string kChangedByNumber = "修改后数据如下：\n";
const std::string kChangedByName = "修改后如下：\n";
// Asked after a change has been shown. Only N or n is seen to end the record; y and even "maybe"
// bring the field menu back for the same record.
const std::string kMoreEdits = "修改已成功！是否继续修改此项目的其他数据：(Y/N)";
// Asked when a record is finished. It leans the opposite way to the question above: y returns to
// the whom menu, while n or another letter such as x leaves for the listing. With several matches
// the next one is offered whatever was answered, and only the answer after the last match counts.
const std::string kBackToMenu = "是否返回修改其他数据：(Y/N)";
// The two no-match messages differ only in what comes before the text: two line breaks here, a
// line break and a tab in the name variant.
const std::string kNoNumber = "\n\n对不起！您查询的数据不存在！\n是否返回菜单继续选择修改：(Y/N)";
const std::string kNoName = "\n\t对不起！您查询的数据不存在！\n是否返回菜单继续选择修改：(Y/N)";
// What follows the screen when the session goes on to its end with 0.
const std::string kThenLeave = kPressKey + kMainMenu + kPressKey;

// Store text of one student; the fields are number, name, sex, age, birth date, address, phone and
// mail.
const std::string kZhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kZhangListed =
    " 1001     张三     男    18   2001.1.1   北京       13800000000    zs@a.cn             \n";
// Row printed after a change, with right-aligned columns 6, 8, 6, 6, 10, 10, 15 and 20 wide. A
// Chinese character counts as two: 张三 takes 4 of its 8 columns and gets 4 spaces in front. A
// 20-character mail fills its column and touches the phone.
const std::string kZhangShown =
    "  1001    张三    男    18  2001.1.1      北京    13800000000             zs@a.cn\n";
// The same record with its fields on one line: a save would rewrite it in the eight-line form.
const std::string kZhangOnOneLine = gbk("1001 张三 男 18 2001.1.1 北京 13800000000 zs@a.cn\n");

const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kLiListed =
    " 1002     李四     女    19   2000.2.2   上海       13900000000    ls@a.cn             \n";

// Shares Zhang's name, and another one shares his number.
const std::string kZhang2 = record({1003, "张三", "女", 20, "2002.3.3", "南京", "13700000000", "zs2@a.cn"});
// Same number as Zhang but a different name, so a search for 1001 has two matches to go through.
const std::string kWang = record({1001, "王五", "男", 20, "1999.3.3", "广州", "137", "ww@a.cn"});
const std::string kWangListed =
    " 1001     王五     男    20   1999.3.3   广州       137            ww@a.cn             \n";

// One scripted session. The input must answer every question up to the exit, or stop on purpose at
// the question under test.
struct Case {
  const char* name;
  std::string store;
  // One answer per line. The pauses that ask for a key get no line of their own here.
  std::string input;
  // The complete expected output, from the first main menu to the last pause or line break.
  std::string out;
  // Equal to the initial store when nothing may be saved; the one-line form of Zhang's record
  // makes an unwanted rewrite visible.
  std::string store_after;
};

// GoogleTest finds this overload through the argument's namespace and prints the short name when a
// case fails, instead of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Xiugai : public testing::TestWithParam<Case> {
 protected:
  // Runs the case and checks the whole transcript and the store file after it.
  void run_case() {
    // The store has to be written before the program starts, and is read back only after it has
    // ended. The checks are EXPECT, so a wrong transcript does not hide a wrong store file.
    const Case& c = GetParam();
    dir.write("xsxxk.txt", c.store);
    Result r = run_piped(dir, c.input);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(dir.read("xsxxk.txt"), c.store_after);
  }
  // GoogleTest builds a new fixture object for each case, so no case sees the files of another.
  TempDir dir;
};

// Becomes the suffix of the test name, so names must be unique within an instantiation and hold
// only letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

TEST_P(Xiugai, Transcript) { run_case(); }

// To read an input, pair its lines with the prompts in the expected output. In the first case 3
// opens the screen, 1 chooses by number, 1002 finds Li, 2 picks the age and 20 is the new value;
// the first n ends the record, the second leads to the listing, and 0 exits from the main menu. In
// the overlong case 男性别人 needs 8 bytes, but the room of 5 holds two whole characters, so 男性 is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Screen, Xiugai,
    testing::Values(
        Case{"ChangesTheAgeOfTheStudentFoundByNumber", kZhang + kLi, "3\n1\n1002\n2\n20\nn\nn\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + "新年龄：" + kChangedByNumber +
                 "  1002    李四    女    20  2000.2.2      上海    13900000000             ls@a.cn\n" +
                 kMoreEdits + kBackToMenu + kListHead + kZhangListed +
                 " 1002     李四     女    20   2000.2.2   上海       13900000000    ls@a.cn             \n" +
                 kThenLeave,
             kZhang + record({1002, "李四", "女", 20, "2000.2.2", "上海", "13900000000", "ls@a.cn"})},
        Case{"YesOrAnyOtherWordKeepsEditingTheSameRecord", kZhang,
             "3\n1\n1001\n1\n女\ny\n3\n2001.9.9\nmaybe\n6\nz@b.cn\nN\nn\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + "新性别：" + kChangedByNumber +
                 "  1001    张三    女    18  2001.1.1      北京    13800000000             zs@a.cn\n" +
                 kMoreEdits + kFieldsByNumber + "新出生日期：" + kChangedByNumber +
                 "  1001    张三    女    18  2001.9.9      北京    13800000000             zs@a.cn\n" +
                 kMoreEdits + kFieldsByNumber + "新mail：" + kChangedByNumber +
                 "  1001    张三    女    18  2001.9.9      北京    13800000000              z@b.cn\n" +
                 kMoreEdits + kBackToMenu + kListHead +
                 " 1001     张三     女    18   2001.9.9   北京       13800000000    z@b.cn              \n" +
                 kThenLeave,
             record({1001, "张三", "女", 18, "2001.9.9", "北京", "13800000000", "z@b.cn"})},
        Case{"SevenEndsTheRecordWithoutShowingOrSaving", kZhangOnOneLine, "3\n1\n1001\n7\nn\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + kBackToMenu + kListHead +
                 kZhangListed + kThenLeave,
             kZhangOnOneLine},
        Case{"OtherFieldChoicesChangeNothingButShowSaveAndAsk", kZhangOnOneLine,
             "3\n1\n1001\n0\ny\n9\ny\n-1\nn\nn\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + kChangedByNumber + kZhangShown +
                 kMoreEdits + kFieldsByNumber + kChangedByNumber + kZhangShown + kMoreEdits +
                 kFieldsByNumber + kChangedByNumber + kZhangShown + kMoreEdits + kBackToMenu + kListHead +
                 kZhangListed + kThenLeave,
             kZhang},
        Case{"EveryStudentOfTheNameIsOfferedInTurnAndTheLastAnswerDecides", kZhang + kLi + kZhang2,
             "3\n2\n张三\n4\n西安\nn\ny\n5\n110\nn\nn\n0\n",
             kMainMenu + kWhomMenu + kNamePrompt + kFieldsByName + "新地址：" + kChangedByName +
                 "  1001    张三    男    18  2001.1.1      西安    13800000000             zs@a.cn\n" +
                 kMoreEdits + kBackToMenu + kFieldsByName + "新电话号码：" + kChangedByName +
                 "  1003    张三    女    20  2002.3.3      南京            110            zs2@a.cn\n" +
                 kMoreEdits + kBackToMenu + kListHead +
                 " 1001     张三     男    18   2001.1.1   西安       13800000000    zs@a.cn             \n" +
                 kLiListed +
                 " 1003     张三     女    20   2002.3.3   南京       110            zs2@a.cn            \n" +
                 kThenLeave,
             record({1001, "张三", "男", 18, "2001.1.1", "西安", "13800000000", "zs@a.cn"}) + kLi +
                 record({1003, "张三", "女", 20, "2002.3.3", "南京", "110", "zs2@a.cn"})},
        Case{"SameNumberNoThenYesShowsTheMenuAgain", kZhang + kWang, "3\n1\n1001\n7\nN\n7\ny\n3\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + kBackToMenu + kFieldsByNumber +
                 kBackToMenu + kWhomMenu + kListHead + kZhangListed + kWangListed + kThenLeave,
             kZhang + kWang},
        Case{"SameNumberNoThenAnotherLetterLeaves", kZhang + kWang, "3\n1\n1001\n7\nN\n7\nx\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + kBackToMenu + kFieldsByNumber +
                 kBackToMenu + kListHead + kZhangListed + kWangListed + kThenLeave,
             kZhang + kWang},
        Case{"NoMatchMessagesOfBothVariants", kZhang, "3\n1\n999\ny\n2\n赵六\nN\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kNoNumber + kWhomMenu + kNamePrompt + kNoName +
                 kListHead + kZhangListed + kThenLeave,
             kZhang},
        Case{"EmptyTableMatchesNothing", "", "3\n1\n1001\ny\n2\n张三\nn\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kNoNumber + kWhomMenu + kNamePrompt + kNoName +
                 kListHead + kThenLeave,
             ""},
        Case{
            "OtherChoicesShowTheWhomMenuAgainAndThreeCancels", kZhang, "3\n0\n4\n-1\n3\n0\n",
            kMainMenu + kWhomMenu + kWhomMenu + kWhomMenu + kWhomMenu + kListHead + kZhangListed + kThenLeave,
            kZhang},
        Case{"NonNumbersAreDiscardedWithTheRestOfTheirLine", kZhang,
             "3\nabc 1\n1\nx1 1001\n1001\n?? 2\n2\nold 5\n20\nn\nn\n0\n",
             kMainMenu + kWhomMenu + kWhomMenu + kNumberPrompt + kNumberPrompt + kFieldsByNumber +
                 kFieldsByNumber + "新年龄：" + "新年龄：" + kChangedByNumber +
                 "  1001    张三    男    20  2001.1.1      北京    13800000000             zs@a.cn\n" +
                 kMoreEdits + kBackToMenu + kListHead +
                 " 1001     张三     男    20   2001.1.1   北京       13800000000    zs@a.cn             \n" +
                 kThenLeave,
             record({1001, "张三", "男", 20, "2001.1.1", "北京", "13800000000", "zs@a.cn"})},
        // Rooms: sex 5 bytes, address 9, phone 14, mail 20; a 9-byte cut of the address would split a
        // character.
        Case{"OverlongValuesAreCutAtACharacterBoundary", kZhang,
             "3\n1\n1001\n1\n男性别人\ny\n4\n北京市海淀区\ny\n5\n1380000000012345\ny\n6\n"
             "abcdefghijklmnopqrstuvwxy\nn\nn\n0\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + "新性别：" +
                 "注意：此项最多 5 个字节，只保存了“男性”。\n" + kChangedByNumber +
                 "  1001    张三  男性    18  2001.1.1      北京    13800000000             zs@a.cn\n" +
                 kMoreEdits + kFieldsByNumber + "新地址：" +
                 "注意：此项最多 9 个字节，只保存了“北京市海”。\n" + kChangedByNumber +
                 "  1001    张三  男性    18  2001.1.1  北京市海    13800000000             zs@a.cn\n" +
                 kMoreEdits + kFieldsByNumber + "新电话号码：" +
                 "注意：此项最多 14 个字节，只保存了“13800000000123”。\n" + kChangedByNumber +
                 "  1001    张三  男性    18  2001.1.1  北京市海 13800000000123             zs@a.cn\n" +
                 kMoreEdits + kFieldsByNumber + "新mail：" +
                 "注意：此项最多 20 个字节，只保存了“abcdefghijklmnopqrst”。\n" + kChangedByNumber +
                 "  1001    张三  男性    18  2001.1.1  北京市海 13800000000123abcdefghijklmnopqrst\n" +
                 kMoreEdits + kBackToMenu + kListHead +
                 " 1001     张三     男性  18   2001.1.1   北京市海   13800000000123 abcdefghijklmnopqrst\n" +
                 kThenLeave,
             record({1001, "张三", "男性", 18, "2001.1.1", "北京市海", "13800000000123",
                     "abcdefghijklmnopqrst"})},
        // Cut to the name's room, the five-character key would equal the stored four-character name.
        Case{"NameKeyLongerThanTheFieldNeverMatches",
             record({1004, "欧阳娜娜", "女", 18, "2001.4.4", "成都", "136", "oy@a.cn"}),
             "3\n2\n欧阳娜娜娜\ny\n2\n欧阳娜娜\n7\nn\n0\n",
             kMainMenu + kWhomMenu + kNamePrompt + kNoName + kWhomMenu + kNamePrompt + kFieldsByName +
                 kBackToMenu + kListHead +
                 " 1004     欧阳娜娜 女    18   2001.4.4   成都       136            oy@a.cn             \n" +
                 kThenLeave,
             record({1004, "欧阳娜娜", "女", 18, "2001.4.4", "成都", "136", "oy@a.cn"})}),
    case_name);

// The input ends at one of the screen's questions: the changes made so far are in the store file and in
// the snapshot, and the program ends after the listing with a line break.
class XiugaiEndOfInput : public Xiugai {};

TEST_P(XiugaiEndOfInput, KeepsEveryChangeAndEnds) {
  // The transcript and the store are checked first; the snapshot must then hold the same bytes as
  // the store, even where no change was made.
  run_case();
  EXPECT_EQ(dir.read("newstudk.txt"), GetParam().store_after);
}

// Zhang after the age change the cases below make, as stored; the next two constants are the same
// state as shown and as listed.
const std::string kZhangAged20 =
    record({1001, "张三", "男", 20, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kAged20Shown =
    "  1001    张三    男    20  2001.1.1      北京    13800000000             zs@a.cn\n";
const std::string kAged20Listed =
    " 1001     张三     男    20   2001.1.1   北京       13800000000    zs@a.cn             \n";

// Each input stops right after the answer that brings up the question in the case's name. The
// expected output therefore ends with the listing and a bare line break, without the pause and
// main menu of a normal return. In the case of the unanswered new value, the age of 20 is kept and
// the sex stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Screen, XiugaiEndOfInput,
    testing::Values(
        Case{"AtTheWhomMenu", kZhang, "3\n", kMainMenu + kWhomMenu + kListHead + kZhangListed + "\n", kZhang},
        Case{"AtTheNameKey", kZhang, "3\n2\n",
             kMainMenu + kWhomMenu + kNamePrompt + kListHead + kZhangListed + "\n", kZhang},
        Case{"AtTheSuccessQuestion", kZhang, "3\n1\n1001\n2\n20\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + "新年龄：" + kChangedByNumber +
                 kAged20Shown + kMoreEdits + kListHead + kAged20Listed + "\n",
             kZhangAged20},
        Case{"AtTheNewValueAfterAChange", kZhang, "3\n1\n1001\n2\n20\ny\n1\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + "新年龄：" + kChangedByNumber +
                 kAged20Shown + kMoreEdits + kFieldsByNumber + "新性别：" + kListHead + kAged20Listed + "\n",
             kZhangAged20},
        Case{"AtTheBackToMenuQuestion", kZhang, "3\n1\n1001\n2\n20\nn\n",
             kMainMenu + kWhomMenu + kNumberPrompt + kFieldsByNumber + "新年龄：" + kChangedByNumber +
                 kAged20Shown + kMoreEdits + kBackToMenu + kListHead + kAged20Listed + "\n",
             kZhangAged20}),
    case_name);

// Under a terminal: the screen's purple colours, each menu on a cleared screen, and the change already in
// the store file when the success question is shown.
TEST(XiugaiOnTerminal, PurpleScreensAndTheChangeSavedBeforeTheQuestion) {
  // ANSI colour sequences: 0 resets earlier attributes, 97 is bright white text and 45 a magenta
  // background. The listing's colour below differs only in the background, 104 for bright blue.
  constexpr char kPurple[] = "\x1b[0;97;45m";
  constexpr char kBlue[] = "\x1b[0;97;104m";
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  PtySession pty(dir);
  // Skips the first main menu, so the next read begins with the echo of the typed choice.
  pty.read_until(kMenuPrompt);
  pty.send("3\n");
  // The terminal echoes the typed line, with its line break as carriage return and line feed,
  // before the program's answer. The colour has to come before the clear, because many terminals
  // fill the cleared screen with the current background. The std::string conversion is needed
  // since two character arrays cannot be joined with a plus.
  EXPECT_EQ(pty.read_until("  请选择："), "3\r\n" + std::string(kPurple) + kClear + on_terminal(kWhomMenu));
  pty.send("1\n");
  // The number prompt continues on the same screen, so neither a clear nor a colour is expected.
  EXPECT_EQ(pty.read_until(kNumberPrompt), "1\r\n" + kNumberPrompt);
  pty.send("1001\n");
  // The field menu clears the screen again but sends no colour; the purple set earlier stays in
  // force.
  EXPECT_EQ(pty.read_until("1-7："), "1001\r\n" + std::string(kClear) + on_terminal(kFieldsByNumber));
  pty.send("2\n");
  EXPECT_EQ(pty.read_until("新年龄："), "2\r\n新年龄：");
  pty.send("20\n");
  // The marker ends the success question, so this read returns while the program is waiting for
  // the answer.
  EXPECT_EQ(pty.read_until("(Y/N)"), on_terminal("20\n" + kChangedByNumber + kAged20Shown + kMoreEdits));
  // Must stay between reading the question and answering it; checked later, it would also pass if
  // the save happened only after the answer.
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhangAged20);
  pty.send("n\n");
  EXPECT_EQ(pty.read_until("(Y/N)"), on_terminal("n\n" + kBackToMenu));
  pty.send("n\n");
  // Leaving the screen switches to the blue background before the listing is drawn.
  EXPECT_EQ(pty.read_until("按任意键继续！\r\n"),
            "n\r\n" + std::string(kBlue) + kClear + on_terminal(kListHead + kAged20Listed + kPressKey));
  // One key without a line break is enough for the pause on a terminal.
  pty.send("x");
  pty.read_until(kMenuPrompt);
  int status = pty.leave();
  // The exit code is only meaningful after a normal exit, so WIFEXITED is tested first; death by a
  // signal fails here too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

namespace {

// A change whose save failed is never called a success without saying, in the same line, that it is not
// saved.
TEST(Xiugai, AChangeWhoseSaveFailedIsToldAsNotSaved) {
  // TEST does not derive from the fixture class of the same name, so this test needs its own
  // directory.
  TempDir dir;
  const std::string zhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
  dir.write("xsxxk.txt", zhang);
  // Far less than the record: every save fails.
  Result r = run_piped(dir, "3\n1\n1001\n4\n上海\nn\nn\n0\n", {}, [] { limit_file_size(10); });
  // Checks the order as well as the wording: the notice that the file is unchanged and the record
  // is still in memory, then the pause, then the question that says the change is not yet saved.
  EXPECT_NE(r.out.find("原来的文件保持不变，记录仍在内存中。" + kPressKey +
                       "修改已成功，但尚未保存！是否继续修改此项目的其他数据：(Y/N)"),
            std::string::npos)
      << r.out;
  // The plain question has an exclamation mark where the unsaved one continues with a comma, so it
  // is not contained in the text expected above and this search can tell them apart.
  EXPECT_EQ(r.out.find(kMoreEdits), std::string::npos) << r.out;
  // The file must be byte for byte the old one; a save that wrote straight over it would leave at
  // most the 10 bytes the limit allows.
  EXPECT_EQ(dir.read("xsxxk.txt"), zhang);
}

}  // namespace
