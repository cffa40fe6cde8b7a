// Registers from other tools: a spreadsheet's CSV imported with --import csv, checked whole before
// anything is written, and the export imported back byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kHead = "学号,姓名,性别,年龄,出生年月,地址,电话号码,电子邮箱\r\n";
const std::string kBom = "\xEF\xBB\xBF";
const std::string kZhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

// The folder's files and their bytes, to show that a refused import wrote nothing.
std::vector<std::string> snapshot(const TempDir& dir) {
  std::vector<std::string> files;
  for (const std::string& name : dir.names()) files.push_back(name + "=" + dir.read(name));
  return files;
}

TEST(Import, AddsTheRowsAfterTheRegisterInFileOrder) {
  struct Case {
    const char* what;
    std::string csv;  // holds 王五 and 赵六, whose fields show quoting and negative numbers
  } cases[] = {
      {"UTF-8 with head and CR LF",
       kHead + "-3,王五,男,-1,1999.9.9,\"a,b\",1,\"w\"\"x\"\r\n4,赵六,女,20,-,广州,2,z@y\r\n"},
      {"UTF-8 with a byte-order mark, LF, no line end at the end",
       kBom + "-3,王五,男,-1,1999.9.9,\"a,b\",1,\"w\"\"x\"\n4,赵六,女,20,-,广州,2,z@y"},
      {"GBK without head",
       gbk("-3,王五,男,-1,1999.9.9,\"a,b\",1,\"w\"\"x\"\r\n4,赵六,女,20,-,广州,2,z@y\r\n")},
      {"blank rows, as a spreadsheet leaves them, before the head too",
       "\r\n" + kHead +
           "-3,王五,男,-1,1999.9.9,\"a,b\",1,\"w\"\"x\"\r\n,,,,,,,\r\n"
           "4,赵六,女,20,-,广州,2,z@y\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang + kLi);
    dir.write("in.csv", c.csv);
    Result r = run_with_options(dir, {"--import", "csv", "in.csv"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qingtong：已从 in.csv 导入 2 条记录，登记表现有 4 条记录。\n");
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")),
              utf8(kZhang + kLi + record({-3, "王五", "男", -1, "1999.9.9", "a,b", "1", "w\"x"}) +
                   record({4, "赵六", "女", 20, "-", "广州", "2", "z@y"})));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.csv", "xsxxk.txt"}));
  }
}

TEST(Import, ReadsStandardInputForADashAndCreatesTheStoreFile) {
  TempDir dir;
  Result r = run_with_options(dir, {"--import=csv", "-"},
                              kHead + "1001,张三,男,18,2001.1.1,北京,13800000000,zs@a.cn\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "qingtong：已从 标准输入 导入 1 条记录，登记表现有 1 条记录。\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
}

TEST(Import, NamesEveryBadRowAndWritesNothing) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  std::string csv = kHead +
                    "1,张三,男,18,2001.1.1,北京,138,ok@a\r\n"         // line 2: good
                    "2,李四,女,19,2000.2.2,上海,139\r\n"              // line 3: seven fields
                    "x3,王 五,男,2147483648,-,,1,a\r\n"               // line 4: number, blank, age, empty
                    "4,欧阳娜娜娜,女,+5,-,广州,2,\"two\nlines\"\r\n"  // line 5: too long; a line break
                    "-2147483648,赵,女,-0,-,-,-,-\r\n"                // line 7: good
                    "5,李\x1b[A四,女,1,-,-,\x7f,a\x1f\r\n";           // line 8: control characters
  dir.write("in.csv", csv);
  auto before = snapshot(dir);
  Result r = run_with_options(dir, {"--import", "csv", "in.csv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "qingtong：in.csv 第 3 行：有 7 项，应为 8 项。\n"
            "qingtong：in.csv 第 4 行，学号：不是 32 位有符号整数。\n"
            "qingtong：in.csv 第 4 行，姓名：含有空白，只能是一个词。\n"
            "qingtong：in.csv 第 4 行，年龄：不是 32 位有符号整数。\n"
            "qingtong：in.csv 第 4 行，地址：为空。\n"
            "qingtong：in.csv 第 5 行，姓名：有 10 字节（GBK），最多 9 字节。\n"
            "qingtong：in.csv 第 5 行，电子邮箱：含有空白，只能是一个词。\n"
            "qingtong：in.csv 第 8 行，姓名：含有控制字符。\n"
            "qingtong：in.csv 第 8 行，电话号码：含有控制字符。\n"
            "qingtong：in.csv 第 8 行，电子邮箱：含有控制字符。\n"
            "qingtong：in.csv 有误，未导入任何记录。\n");
  EXPECT_EQ(snapshot(dir), before);
}

TEST(Import, RefusesMalformedQuotesTooManyRecordsAndFilesItCannotRead) {
  std::string row = "1,张三,男,18,2001.1.1,北京,138,zs@a.cn\n";
  std::string forty;
  for (int i = 0; i < 39; ++i) forty += kZhang;
  struct Case {
    std::string store, csv;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {kZhang,
       row + "\"1,a\n",
       {"--import", "csv", "in.csv"},
       "qingtong：in.csv 第 2 行：引号到文件末尾仍未闭合。\nqingtong：in.csv 有误，未导入任何记录。\n"},
      {kZhang,
       "\"1\"2,a\n",
       {"--import", "csv", "in.csv"},
       "qingtong：in.csv 第 1 行：右引号后只能是逗号或换行。\nqingtong：in.csv 有误，未导入任何记录。\n"},
      {forty,
       kHead + row + row,
       {"--import", "csv", "in.csv"},
       "qingtong：登记表已有 39 条记录，加上 in.csv 中的 2 条共 41 条，超过 40 条。\n"
       "qingtong：in.csv 有误，未导入任何记录。\n"},
      {kZhang,
       "",
       {"--import", "csv", "missing.csv"},
       "qingtong：无法读取 missing.csv（文件不存在），未导入任何记录。\n"},
      {kZhang, "", {"--import", "csv", "."}, "qingtong：无法读取 .（同名的是一个目录），未导入任何记录。\n"},
      {kZhang + "x\n",
       row,
       {"--import", "csv", "in.csv"},
       "qingtong：xsxxk.txt 中有不符合格式的内容；为免丢失记录，未导入任何记录。\n"},
      {kZhang,
       "1,\x81,m,18,-,-,-,-\n",
       {"--import", "csv", "in.csv"},
       "qingtong：in.csv 第 1 行，姓名：不是有效的 GBK 或 UTF-8 文字。\nqingtong：in.csv "
       "有误，未导入任何记录。\n"},
      // A GBK file with a C1 control, U+009B, as its GB18030 bytes.
      {kZhang,
       "1," + gbk("张") + "\x81\x30\x83\x37,m,18,-,-,-,-\n",
       {"--import", "csv", "in.csv"},
       "qingtong：in.csv 第 1 行，姓名：含有控制字符。\nqingtong：in.csv 有误，未导入任何记录。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    dir.write("xsxxk.txt", c.store);
    if (!c.csv.empty()) dir.write("in.csv", c.csv);
    auto before = snapshot(dir);
    Result r = run_with_options(dir, c.options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST(Import, OptionsWithoutAFileOrWithMoreAreNotUnderstood) {
  TempDir dir;
  Result none = run_with_options(dir, {"--import", "csv"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(
      none.err,
      "qingtong：“--import csv”后缺少要导入的文件（“-”为标准输入）。\n请用“qingtong --help”查看用法。\n");
  Result two = run_with_options(dir, {"--import", "csv", "a.csv", "b.csv"});
  EXPECT_EQ(two.exit_code, 2);
  EXPECT_EQ(two.err,
            "qingtong：不接受参数“b.csv”：“--import csv”之后不能再有参数\n请用“qingtong --help”查看用法。\n");
  Result kind = run_with_options(dir, {"--import", "xls", "a.xls"});
  EXPECT_EQ(kind.exit_code, 2);
  EXPECT_EQ(kind.err,
            "qingtong：无法识别的导入格式“xls”（只有 csv 一种）\n请用“qingtong --help”查看用法。\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// The export of a register, imported into an empty folder, gives the same store file: quotes, commas,
// negative and extreme numbers, the euro sign (0x80 in CP936), a character that GBK lacks (U+20000, its
// GB18030 bytes in the file), and texts that a spreadsheet would take for formulas or that start with an
// apostrophe, which the export guards with one more.
TEST(Import, TheExportImportedIntoAnEmptyFolderIsTheSameStoreFile) {
  std::string store = kZhang + record({-7, "王\"五\"", "男", -1, "1999.9.9", "a,b", "1", "w@x"}) +
                      record({9, "=2+3", "'", 5, "@SUM(A1)", "''x", "+86", "-a@b"}) +
                      record({2147483647, "价€", "女", -2147483648, "-", "\"", ",", "\"a,\"\"b\""}) + "8\n" +
                      gbk("赵") + "\x95\x32\x82\x36" + gbk("\n女\n20\n-\n广州\n2\nz,\"@y\n");
  for (const char* bom : {"--no-bom", "--bom"}) {
    SCOPED_TRACE(bom);
    TempDir first, second;
    first.write("xsxxk.txt", store);
    Result exported = run_with_options(first, {"--export", "csv", bom});
    ASSERT_EQ(exported.exit_code, 0);
    EXPECT_EQ(exported.out.starts_with(kBom), bom == std::string("--bom"));
    Result imported = run_with_options(second, {"--import", "csv", "-"}, exported.out);
    EXPECT_EQ(imported.exit_code, 0) << imported.err;
    EXPECT_EQ(second.read("xsxxk.txt"), store);
  }
}

TEST(Import, IsRefusedWhileTheProgramRunsInTheFolder) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  dir.write("in.csv", "2,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\n");
  PtySession running(dir);
  running.read_until(kMenuPrompt);
  Result r = run_with_options(dir, {"--import", "csv", "in.csv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "qingtong：青桐名册登记平台正在此目录中运行，请先退出它，再导入。\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
  EXPECT_EQ(running.leave(), 0);
}

}  // namespace
