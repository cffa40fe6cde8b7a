// Class lists as offices save them, imported with --import csv on both builds: Excel's and Notepad's own
// text files, the column names offices use, and nothing of a cell changed or lost on the way in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/files.h"

namespace {

const std::string kHead = "学号,姓名,性别,年龄,出生年月,地址,电话号码,电子邮箱";
const std::string kZhangRow = "1001,张三,男,18,2001.1.1,北京,13800000000,zs@a.cn";
const std::string kLiRow = "1002,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn";
const std::string kZhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

std::string tabbed(std::string row) {
  for (char& c : row)
    if (c == ',') c = '\t';
  return row;
}

// UTF-8 text in UTF-16 of the byte order `order` ("UTF-16LE" or "UTF-16BE"), with no mark.
std::string utf16(const std::string& text, const char* order) {
  std::string out;
  EXPECT_TRUE(convert_text(text, order, "UTF-8", out));
  return out;
}

// A literal with a zero byte in it, whole.
template <size_t size>
std::string with_zero(const char (&text)[size]) {
  return std::string(text, size - 1);
}

// Imports `file` (its bytes `content`) into a register holding kZhang with `options` before the file's
// name, and expects it refused, as `err` tells, with nothing written.
void expect_refused(const std::string& content, const std::string& err, std::vector<std::string> options = {},
                    int exit_code = 1) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  dir.write("in.csv", content);
  auto before = dir.contents();
  options.insert(options.begin(), {"--import", "csv"});
  options.push_back("in.csv");
  Result r = run_with_options(dir, options);
  EXPECT_EQ(r.exit_code, exit_code);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(dir.contents(), before);
}

// Imports `content` into an empty folder and returns the run; the store file is then in `dir`.
Result import_into(const TempDir& dir, const std::string& content, std::vector<std::string> options = {}) {
  dir.write("in.csv", content);
  options.insert(options.begin(), {"--import", "csv"});
  options.push_back("in.csv");
  return run_with_options(dir, options);
}

const std::string kTwoImported =
    "qingtong：已从 in.csv 导入 2 条记录（第一条：1001 张三），登记表现有 2 条记录。\n";

// Excel's "Unicode text" is UTF-16 LE with its mark, its cells apart by tabs, its lines ended by CR LF; a
// text saved as UTF-16 BE has its own mark. A text whose head row is apart by tabs is read so in any
// encoding, and a quoted cell may hold a tab.
TEST(ClassList, ReadsUtf16WithItsMarkAndTabSeparatedText) {
  const std::string rows = tabbed(kHead + "\r\n" + kZhangRow + "\r\n") +
                           "1002\t李四\t女\t19\t2000.2.2\t\"上海\"\t" + "13900000000\tls@a.cn\r\n";
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"UTF-16 LE, tabs", "\xFF\xFE" + utf16(rows, "UTF-16LE")},
      {"UTF-16 BE, tabs", "\xFE\xFF" + utf16(rows, "UTF-16BE")},
      {"UTF-16 LE, commas", "\xFF\xFE" + utf16(kHead + "\n" + kZhangRow + "\n" + kLiRow + "\n", "UTF-16LE")},
      {"GBK, tabs", gbk(rows)},
      {"UTF-8, tabs, no head", tabbed(kZhangRow + "\n" + kLiRow + "\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Result r = import_into(dir, c.content);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, kTwoImported);
    EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
  }
}

// A class list that a spreadsheet saved as Unicode text (LibreOffice here: UTF-16 with its mark, cells
// apart by tabs, a quoted cell where it must be) goes in whole.
TEST(ClassList, ReadsTheUnicodeTextThatASpreadsheetSaves) {
  if (std::system("command -v soffice >/dev/null") != 0)
    GTEST_SKIP() << "soffice (libreoffice-calc) is not installed";
  TempDir dir;
  dir.write("list.csv",
            kHead + "\n" + kZhangRow + "\n1002,\"李,四\",女,19,2000.2.2,上海,13900000000,ls@a.cn\n");
  std::string command =
      "cd '" + dir.path() + "' && soffice -env:UserInstallation=file://" + dir.file("lo-profile") +
      " --headless --infilter=CSV:44,34,76 --convert-to 'txt:Text - txt - csv (StarCalc):9,34,65535'"
      " --outdir out list.csv >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream saved(dir.file("out/list.txt"), std::ios::binary);
  std::ostringstream text;
  text << saved.rdbuf();
  ASSERT_TRUE(text.str().starts_with("\xFF\xFE")) << "not UTF-16 LE with its mark";
  Result r = import_into(dir, text.str());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, kTwoImported);
  EXPECT_EQ(dir.read("xsxxk.txt"),
            kZhang + record({1002, "李,四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}));
}

TEST(ClassList, RefusesUtf16WithoutItsMarkOrWithBytesThatAreNoCharacter) {
  const std::string rows = tabbed(kHead + "\r\n" + kZhangRow + "\r\n");
  const std::string no_mark =
      "qingtong：in.csv 像是没有字节顺序标记的 UTF-16 文字；请在保存时选带标记的 UTF-16（Unicode 文本）或 "
      "UTF-8，未导入任何记录。\n";
  expect_refused(utf16(rows, "UTF-16LE"), no_mark);
  expect_refused(utf16(rows, "UTF-16BE"), no_mark);
  // A lone surrogate on the second line, and an odd byte at the end.
  expect_refused("\xFF\xFE" + utf16("1\n", "UTF-16LE") + std::string("\x00\xD8\x0A\x00", 4),
                 "qingtong：in.csv 第 2 行不是有效的 UTF-16 文字，未导入任何记录。\n");
  expect_refused("\xFF\xFE" + utf16(kZhangRow + "\n", "UTF-16LE") + "1",
                 "qingtong：in.csv 第 2 行不是有效的 UTF-16 文字，未导入任何记录。\n");
  expect_refused("\xFF\xFE" + utf16(kZhangRow + "\n", "UTF-16LE"),
                 "qingtong：in.csv 以 UTF-16 的字节顺序标记开头，不是 GBK 文字；请去掉 --encoding "
                 "gbk，未导入任何记录。\n",
                 {"--encoding", "gbk"});
}

// A folder is told as a folder by both builds (Windows opens one, and its read fails).
TEST(ClassList, AFolderIsToldAsAFolder) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  ASSERT_EQ(mkdir(dir.file("class").c_str(), 0700), 0);
  Result r = run_with_options(dir, {"--import", "csv", "class"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "qingtong：无法读取 class（同名的是一个目录），未导入任何记录。\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
}

// The names a Chinese school's class list gives its columns.
TEST(ClassList, KnowsTheColumnNamesOfficesUse) {
  for (const char* head : {"学生编号,学生姓名,性别,年龄,出生年月日,家庭地址,手机号码,电子邮件",
                           "学号,姓名,性别,年龄,出生时间,联系地址,联系电话,邮箱地址"}) {
    SCOPED_TRACE(head);
    TempDir dir;
    Result r = import_into(dir, std::string(head) + "\n" + kZhangRow + "\n" + kLiRow + "\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, kTwoImported);
    EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
  }
  // --help lists every name it knows.
  TempDir dir;
  Result help = run_with_options(dir, {"--help"});
  for (const char* name : {"手机号码", "出生年月日", "出生时间", "家庭地址", "联系地址", "邮箱地址",
                           "电子邮件", "学生姓名", "学生编号"})
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
}

// A class list typed at the terminal for "-" ends as the system's terminal ends an input.
TEST(ClassList, TheHelpSaysHowAListTypedAtTheTerminalEnds) {
  TempDir dir;
  Result help = run_with_options(dir, {"--help"});
  const std::string end =
      testing_windows_program() ? "输完后在新的一行按 Ctrl-Z 再按回车结束。" : "输完后按 Ctrl-D 结束。";
  EXPECT_NE(help.out.find("“-”为标准输入，\n                      在终端上输入时，" + end), std::string::npos)
      << help.out;
}

// Spreadsheets end a line with CR LF, LF or CR alone, and a file put together from several may hold all
// three; a line end inside quotes is part of its cell.
TEST(ClassList, ReadsEveryLineEndOutsideQuotes) {
  TempDir dir;
  Result r = import_into(dir, kHead + "\r\n" + kZhangRow +
                                  "\r1002,李四,女,19,2000.2.2,上海,13900000000,\"ls@a.cn\"\n" +
                                  "3,王五,男,20,-,-,-,-\r\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi + record({3, "王五", "男", 20, "-", "-", "-", "-"}));
  expect_refused(
      kHead + "\r\n" + kZhangRow + "\r1,\"a\rb\",男,1,-,-,-,-\n",
      "qingtong：in.csv 第 3 行，姓名：含有空白，只能是一个词。\nqingtong：in.csv 有误，未导入任何记录。\n");
}

// The number and the age hold integers: leading zeros are not kept, and the summary names the first such
// cell of each, so that an age's zeros never hide a student number's.
TEST(ClassList, TellsLeadingZerosOfANumberDropped) {
  TempDir dir;
  Result r = import_into(
      dir, kHead + "\n" + kZhangRow +
               "\n1002,李四,女,019,-,-,-,-\n00123,王五,男,020,-,-,-,-\n0012,赵六,男,20,-,-,-,-\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(
      r.err,
      "qingtong：已从 in.csv 导入 4 条记录（第一条：1001 张三），登记表现有 4 条记录；第 3 行的年龄“019”"
      "存为 19，第 4 行的学号“00123”存为 123，前面的 0 不保存。\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + record({1002, "李四", "女", 19, "-", "-", "-", "-"}) +
                                       record({123, "王五", "男", 20, "-", "-", "-", "-"}) +
                                       record({12, "赵六", "男", 20, "-", "-", "-", "-"}));
}

// A zero byte is no character of a field: the row is refused whichever encoding the file is in.
TEST(ClassList, AZeroByteIsRefusedWhateverTheEncoding) {
  const std::string row = with_zero("1,张\0三,男,18,-,-,-,-\n");
  const std::string told =
      "qingtong：in.csv 第 1 行，姓名：含有零字节。\nqingtong：in.csv 有误，未导入任何记录。\n";
  expect_refused(row, told);                                  // UTF-8, valid in no GBK
  expect_refused("\xEF\xBB\xBF" + row, told);                 // UTF-8 by its mark
  expect_refused(gbk(row), told);                             // GBK
  expect_refused(with_zero("1,a\0b,m,18,-,-,-,-\n"), told);   // ASCII
  expect_refused("\xFF\xFE" + utf16(row, "UTF-16LE"), told);  // UTF-16
}

// A blank row is skipped, whether its cells are empty or hold only blanks.
TEST(ClassList, ARowOfBlankCellsIsSkippedAsAnEmptyOneIs) {
  TempDir dir;
  Result r =
      import_into(dir, kHead + "\n" + kZhangRow + "\n , , , , , , , \n,,,,,,,\n" + kLiRow + "\n \t \n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, kTwoImported);
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
}

// A phone that a spreadsheet saved as a number in scientific notation has lost its digits.
TEST(ClassList, RefusesAPhoneInScientificNotation) {
  for (const char* phone : {"1.36E+10", "1.38e10", "8E+5"}) {
    SCOPED_TRACE(phone);
    expect_refused(
        kHead + "\n1,张三,男,18,-,-," + phone + ",-\n",
        std::string("qingtong：in.csv 第 2 行，电话号码：“") + phone +
            "”是电子表格改成科学记数法的数，原来的数字已经丢失；请把这一列设为文本格式，重新填写后再保存。\n"
            "qingtong：in.csv 有误，未导入任何记录。\n");
  }
  TempDir dir;  // a phone that only looks like it
  Result r = import_into(dir, kHead + "\n1,张三,男,18,-,-,E10,-\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// An option of another command, or a --fill text that no cell could hold, is refused once, naming it.
TEST(ClassList, RefusesAnOptionOnceNamingIt) {
  const std::string see_usage = "\n请用“" + typed_command() + " --help”查看用法。\n";
  const std::string csv = kHead + "\n1,张三,男,18,,,,\n2,李四,女,19,,,,\n";
  expect_refused(
      csv,
      "qingtong：无法识别的选项“--bom”（“--import”的选项只有 --encoding、--fill 和 --sheet）" + see_usage,
      {"--bom"}, 2);
  expect_refused(csv, "qingtong：“--fill”的文字“不 详”含有空白，只能是一个词" + see_usage,
                 {"--fill", "不 详"}, 2);
  expect_refused(csv,
                 "qingtong：“--fill”的文字是空的；请给出空着的格里填的文字（例如 --fill 无）" + see_usage,
                 {"--fill", ""}, 2);
  TempDir dir;
  Result missing = run_with_options(dir, {"--import", "csv", "in.csv", "--fill"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "qingtong：“--fill”之后缺少它的值" + see_usage);
  expect_refused(csv,
                 "qingtong：“--fill”的文字“1234567890”有 10 字节（GBK），填不进出生年月（最多 9 字节）。\n"
                 "qingtong：“--fill”的文字“1234567890”有 10 字节（GBK），填不进地址（最多 9 字节）。\n"
                 "qingtong：in.csv 有误，未导入任何记录。\n",
                 {"--fill", "1234567890"});
}

// A cell that holds only the export's guard is empty, and filled as one; --fill's text is stored as typed.
TEST(ClassList, AGuardedEmptyCellIsEmptyAndTheFillIsStoredAsTyped) {
  const std::string csv = kHead + "\n1,张三,男,18,',-,-,-\n";
  expect_refused(
      csv,
      "qingtong：in.csv 第 2 行，出生年月：为空；请填上，或用 --fill 指定空着的格里填的文字（例如 --fill "
      "无）。\nqingtong：in.csv 有误，未导入任何记录。\n");
  TempDir dir;
  Result r = import_into(dir, csv, {"--fill", "'无"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(dir.read("xsxxk.txt"), record({1, "张三", "男", 18, "'无", "-", "-", "-"}));
}

}  // namespace
