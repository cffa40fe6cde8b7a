// Registers from other tools: a spreadsheet's CSV imported with --import csv, checked whole before
// anything is written, and the export imported back byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "support/files.h"

namespace {

const std::string kHead = "学号,姓名,性别,年龄,出生年月,地址,电话号码,电子邮箱\r\n";
const std::string kBom = "\xEF\xBB\xBF";
const std::string kZhang = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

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
    EXPECT_EQ(r.err, "qingtong：已从 in.csv 导入 2 条记录（第一条：-3 王五），登记表现有 4 条记录。\n");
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
  EXPECT_EQ(r.err, "qingtong：已从 标准输入 导入 1 条记录（第一条：1001 张三），登记表现有 1 条记录。\n");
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
  auto before = dir.contents();
  Result r = run_with_options(dir, {"--import", "csv", "in.csv"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "qingtong：in.csv 第 3 行：有 7 项，应为 8 项。\n"
      "qingtong：in.csv 第 4 行，学号：不是 32 位有符号整数。\n"
      "qingtong：in.csv 第 4 行，姓名：含有空白，只能是一个词。\n"
      "qingtong：in.csv 第 4 行，年龄：不是 32 位有符号整数。\n"
      "qingtong：in.csv 第 4 行，地址：为空；请填上，或用 --fill 指定空着的格里填的文字（例如 --fill 无）。\n"
      "qingtong：in.csv 第 5 行，姓名：有 10 字节（GBK），最多 9 字节。\n"
      "qingtong：in.csv 第 5 行，电子邮箱：含有空白，只能是一个词。\n"
      "qingtong：in.csv 第 8 行，姓名：含有控制字符。\n"
      "qingtong：in.csv 第 8 行，电话号码：含有控制字符。\n"
      "qingtong：in.csv 第 8 行，电子邮箱：含有控制字符。\n"
      "qingtong：in.csv 有误，未导入任何记录。\n");
  EXPECT_EQ(dir.contents(), before);
}

// A class list as a school office keeps it: its own names for the columns, in its own order, with columns
// that the register does not keep.
TEST(Import, ReadsAHeadRowByItsNamesInAnyOrderLeavingOtherColumnsOut) {
  struct Case {
    const char* what;
    std::string csv;
    std::string left_out;
  } cases[] = {
      {"Chinese names, blanks and columns of its own",
       "序号, 姓 名 ,学籍号,性别,出生日期,年龄,家庭住址,手机号,E-Mail,班级\r\n"
       "1,王五,-3,男,1999.9.9,-1,\"a,b\",1,\"w\"\"x\",三（2）班\r\n"
       "2,赵六,4,女,-,20,广州,2,z@y,三（2）班\r\n",
       "；未导入的列：序号、班级"},
      {"English names in any letter case",
       "NAME,No,Sex,AGE,Birth Date,Address,Tel,EMAIL\n"
       "王五,-3,男,-1,1999.9.9,\"a,b\",1,\"w\"\"x\"\n"
       "赵六,4,女,20,-,广州,2,z@y\n",
       ""},
      {"the other names, a blank column",
       "编号,名字,性别,年龄,生日,住址,联系电话,,邮箱\n"
       "-3,王五,男,-1,1999.9.9,\"a,b\",1,,\"w\"\"x\"\n"
       "4,赵六,女,20,-,广州,2,note,z@y\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    dir.write("in.csv", c.csv);
    Result r = run_with_options(dir, {"--import", "csv", "in.csv"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "qingtong：已从 in.csv 导入 2 条记录（第一条：-3 王五），登记表现有 3 条记录" +
                         c.left_out + "。\n");
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")),
              utf8(kZhang + record({-3, "王五", "男", -1, "1999.9.9", "a,b", "1", "w\"x"}) +
                   record({4, "赵六", "女", 20, "-", "广州", "2", "z@y"})));
  }
}

TEST(Import, RefusesAHeadThatLacksAFieldOrNamesOneTwice) {
  struct Case {
    std::string head, err;
  } cases[] = {
      {"学号,姓名,地址,电话,邮箱,班级", "qingtong：in.csv 第 1 行：表头中没有 性别、年龄、出生年月 的列。\n"},
      {"学号,编号,姓名,性别,年龄,生日,地址,电话,邮箱",
       "qingtong：in.csv 第 1 行：表头中“学号”和“编号”两列都是学号，只能有一列。\n"},
      {"学号,姓名,性别,年龄,生日,地址,电话,手机,邮箱",
       "qingtong：in.csv 第 1 行：表头中“电话”和“手机”两列都是电话号码，只能有一列。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    dir.write("in.csv", c.head + "\n1,张三,男,18,2001.1.1,北京,138,zs@a.cn,1\n");
    auto before = dir.contents();
    Result r = run_with_options(dir, {"--import", "csv", "in.csv"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err + "qingtong：in.csv 有误，未导入任何记录。\n");
    EXPECT_EQ(dir.contents(), before);
  }
}

// A class list often lacks a mail address or a phone: refused with the way out, or filled when asked.
TEST(Import, BlankTextCellsAreRefusedOrFilledWithTheTextOfFill) {
  const std::string csv =
      "学号,姓名,性别,年龄,出生年月,地址,电话,邮箱\n"
      "1,张三,男,18,2001.1.1,北京,,\n"
      "2,李四,女,19, ,上海,139,ls@a.cn\n";
  TempDir dir;
  dir.write("in.csv", csv);
  Result refused = run_with_options(dir, {"--import", "csv", "in.csv"});
  EXPECT_EQ(refused.exit_code, 1);
  const std::string advice = "为空；请填上，或用 --fill 指定空着的格里填的文字（例如 --fill 无）。\n";
  EXPECT_EQ(refused.err, "qingtong：in.csv 第 2 行，电话号码：" + advice +
                             "qingtong：in.csv 第 2 行，电子邮箱：" + advice +
                             "qingtong：in.csv 第 3 行，出生年月：" + advice +
                             "qingtong：in.csv 有误，未导入任何记录。\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.csv"});

  for (const char* spelling : {"--fill=无", "--fill 无"}) {
    SCOPED_TRACE(spelling);
    TempDir filled_dir;
    filled_dir.write("in.csv", csv);
    std::vector<std::string> options = {"--import", "csv"};
    if (spelling[6] == '=') {
      options.push_back(spelling);
    } else {
      options.push_back("--fill");
      options.push_back("无");
    }
    options.push_back("in.csv");
    Result filled = run_with_options(filled_dir, options);
    EXPECT_EQ(filled.exit_code, 0) << filled.err;
    EXPECT_EQ(utf8(filled_dir.read("xsxxk.txt")),
              utf8(record({1, "张三", "男", 18, "2001.1.1", "北京", "无", "无"}) +
                   record({2, "李四", "女", 19, "无", "上海", "139", "ls@a.cn"})));
  }

  // The filling must fit each field that it fills, and a number is never filled.
  TempDir misfit;
  misfit.write("in.csv", gbk("1,张三,,,2001.1.1,北京,138,zs@a.cn\n"));
  Result too_long = run_with_options(misfit, {"--import", "csv", "--fill", "未填写", "in.csv"});
  EXPECT_EQ(too_long.exit_code, 1);
  EXPECT_EQ(too_long.err,
            "qingtong：“--fill”的文字“未填写”有 6 字节（GBK），填不进性别（最多 5 字节）。\n"
            "qingtong：in.csv 第 1 行，年龄：为空；请填上数字（--fill 只填文字的项）。\n"
            "qingtong：in.csv 有误，未导入任何记录。\n");
  EXPECT_EQ(misfit.names(), std::vector<std::string>{"in.csv"});
}

// GBK 甯风喆 is, byte for byte, UTF-8 帷熴: such a file is not read on a guess.
TEST(Import, AFileThatReadsBothWaysIsRefusedUnlessItsEncodingIsGiven) {
  const std::string row = "1,甯风喆,m,18,2001.1.1,-,138,zs@a.cn\n";
  TempDir dir;
  dir.write("in.csv", "no,name,sex,age,birth,address,phone,mail\n" + gbk(row));
  Result refused = run_with_options(dir, {"--import", "csv", "in.csv"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "qingtong：in.csv 第 2 行第 2 项按 UTF-8 是“帷熴”，按 GBK 是“甯风喆”；请用 --encoding utf-8 或 "
            "--encoding gbk 说明文件的编码，未导入任何记录。\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.csv"});

  struct Case {
    std::vector<std::string> options;
    std::string name;
  } cases[] = {
      {{"--import", "csv", "--encoding", "gbk", "in.csv"}, "甯风喆"},
      {{"--import", "csv", "in.csv", "--encoding=GBK"}, "甯风喆"},
      {{"--import", "csv", "--encoding", "utf-8", "in.csv"}, "帷熴"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir given;
    given.write("in.csv", gbk(row));
    Result r = run_with_options(given, c.options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err,
              "qingtong：已从 in.csv 导入 1 条记录（第一条：1 " + c.name + "），登记表现有 1 条记录。\n");
    EXPECT_EQ(utf8(given.read("xsxxk.txt")),
              utf8(record({1, c.name, "m", 18, "2001.1.1", "-", "138", "zs@a.cn"})));
  }

  // Valid only one way, it is read that way; a byte-order mark means UTF-8.
  for (const std::string& csv : {gbk("1,张三丰,男,18,-,-,-,-\n"), std::string("1,张三丰,男,18,-,-,-,-\n"),
                                 kBom + "1,张三,男,18,-,-,-,-\n"}) {
    TempDir one_way;
    one_way.write("in.csv", csv);
    Result r = run_with_options(one_way, {"--import", "csv", "in.csv"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }

  dir.write("gbk.csv", "no,name,sex,age,birth,address,phone,mail\n" + gbk("1,张三,男,18,-,-,-,-\n"));
  Result not_utf8 = run_with_options(dir, {"--import", "csv", "--encoding", "utf-8", "gbk.csv"});
  EXPECT_EQ(not_utf8.exit_code, 1);
  EXPECT_EQ(not_utf8.err, "qingtong：gbk.csv 第 2 行不是有效的 UTF-8 文字，未导入任何记录。\n");
  dir.write("bom.csv", kBom + "1,张三,男,18,-,-,-,-\n");
  Result bom_not_gbk = run_with_options(dir, {"--import", "csv", "--encoding", "gbk", "bom.csv"});
  EXPECT_EQ(bom_not_gbk.exit_code, 1);
  EXPECT_EQ(bom_not_gbk.err,
            "qingtong：bom.csv 以 UTF-8 的字节顺序标记开头，不是 GBK 文字；请去掉 --encoding "
            "gbk，未导入任何记录。\n");
  Result unknown = run_with_options(dir, {"--import", "csv", "--encoding", "big5", "in.csv"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(unknown.err,
            "qingtong：无法识别的编码“big5”（只有 utf-8 和 gbk 两种）\n请用“qingtong --help”查看用法。\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"bom.csv", "gbk.csv", "in.csv"}));
}

// Old spreadsheets end lines in CR alone.
TEST(Import, ReadsLinesEndedByCrAlone) {
  TempDir dir;
  dir.write(
      "in.csv",
      kBom +
          "学号,姓名,性别,年龄,出生年月,地址,电话,邮箱\r1,张三,男,18,2001.1.1,北京,13800000000,zs@a.cn\r"
          "1002,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\r");
  Result r = run_with_options(dir, {"--import", "csv", "in.csv"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(dir.read("xsxxk.txt"),
            record({1, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) + kLi);
}

// Standard input that is closed or a folder cannot be read, and one without a row holds no register:
// nothing is written and the run fails.
TEST(Import, AnInputThatCannotBeReadOrHoldsNoRowWritesNothing) {
  auto closed = [] { close(STDIN_FILENO); };
  auto folder = [] {
    int fd = open(".", O_RDONLY | O_DIRECTORY);
    dup2(fd, STDIN_FILENO);
    close(fd);
  };
  struct Case {
    const char* what;
    std::function<void()> in_child;
    std::string input, err;
  } cases[] = {
      {"closed", closed, "", "qingtong：无法读取 标准输入（标准输入已关闭），未导入任何记录。\n"},
      {"a folder", folder, "", "qingtong：无法读取 标准输入（同名的是一个目录），未导入任何记录。\n"},
      {"empty", {}, "", "qingtong：标准输入 中没有一行记录，未导入任何记录。\n"},
      {"blank rows and a head",
       {},
       gbk("\n,,\n学号,姓名,性别,年龄,出生年月,地址,电话,邮箱\n"),
       "qingtong：标准输入 中没有一行记录，未导入任何记录。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    auto before = dir.contents();
    Result r = run_with_options(dir, {"--import", "csv", "-"}, c.input, {}, c.in_child);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.contents(), before);
  }
}

// Called in the child (in_child): two rows come on standard input, which stays open; once the program has
// taken both and sleeps waiting for more, a helper process does `then` to the program and ends, which
// ends the input.
std::function<void()> two_rows_then(const std::function<void(pid_t)>& then) {
  return [then] {
    int rows[2];
    if (pipe(rows) != 0) _exit(125);
    const std::string two = "2,李四,女,19,2000.2.2,上海,139,ls@a.cn\n3,王五,男,20,-,-,-,-\n";
    if (write(rows[1], two.data(), two.size()) != ssize_t(two.size())) _exit(125);
    pid_t program = getpid();
    if (fork() == 0) {
      for (int fd : {0, 1, 2}) close(fd);
      auto waits_for_more = [&] {
        int unread = -1;
        return ioctl(rows[0], FIONREAD, &unread) == 0 && unread == 0 && state_of(program) == 'S';
      };
      if (eventually(waits_for_more)) then(program);
      _exit(0);
    }
    dup2(rows[0], STDIN_FILENO);
    close(rows[0]);
    close(rows[1]);
  };
}

// A way-out signal while the rows still come ends the import by that signal, and nothing is written.
TEST(Import, AWayOutSignalDuringTheReadWritesNothingAndEndsByTheSignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    auto before = dir.contents();
    // The input stays open until the program has ended by the signal.
    Result r = run_with_options(dir, {"--import", "csv", "-"}, {}, {}, two_rows_then([signal](pid_t program) {
                                  kill(program, signal);
                                  eventually([program] { return getppid() != program; });
                                }));
    EXPECT_EQ(r.signal, signal);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.contents(), before);
  }
}

// The register's folder removed while the rows still come: the save that follows, once the input ends,
// fails and says why, as every failed save of an import does.
TEST(Import, AFolderRemovedBeforeTheSaveIsToldAsAFailedSave) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  std::string folder = dir.path();
  Result r = run_with_options(dir, {"--import", "csv", "-"}, {}, {},
                              two_rows_then([folder](pid_t) { remove_tree(folder); }));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "qingtong：xsxxk.txt 未能写入（所在的目录已不存在），原来的文件保持不变，未导入任何记录。\n");
}

// A way-out signal during the save, sent by a tracer as the program enters a call: at the temporary file's
// sync, before the rename, the store file stays as it was, no temporary is left and the run ends by the
// signal without a word of success; at the folder's sync, after the rename, the records are in the file
// and the import ends as it would without the signal.
TEST(Import, AWayOutSignalDuringTheSaveUndoesItOnlyBeforeTheRename) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace to send the signal at a call";
  struct Case {
    int signal;
    int fsync;  // 1: the temporary file's; 2: the folder's
  } cases[] = {{SIGINT, 1}, {SIGTERM, 1}, {SIGINT, 2}, {SIGTERM, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + " at fsync " + std::to_string(c.fsync));
    TempDir dir;
    dir.write("xsxxk.txt", kZhang);
    dir.write("in.csv", "1002,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\n");
    std::string inject =
        "inject=fsync:signal=" + std::to_string(c.signal) + ":when=" + std::to_string(c.fsync);
    Result r =
        run_under(dir, {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e", inject},
                  {"--import", "csv", "in.csv"});
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.csv", "xsxxk.txt"}));
    if (c.fsync == 1) {
      EXPECT_EQ(r.signal, c.signal);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(dir.read("xsxxk.txt"), kZhang);
    } else {
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.err, "qingtong：已从 in.csv 导入 1 条记录（第一条：1002 李四），登记表现有 2 条记录。\n");
      EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
    }
  }
}

// A class list typed at the terminal ends with Ctrl-D, as --help says.
TEST(Import, AClassListTypedAtTheTerminalEndsWithCtrlD) {
  TempDir dir;
  PtySession pty(dir, {}, {}, kLargeWindow, {"--import", "csv", "-"});
  pty.send("3,王五,男,20,-,-,-,-\n");
  pty.read_until("20,-,-,-,-");
  pty.send("\x04");
  pty.read_until("登记表现有 1 条记录。");
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(dir.read("xsxxk.txt"), record({3, "王五", "男", 20, "-", "-", "-", "-"}));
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
    auto before = dir.contents();
    Result r = run_with_options(dir, c.options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.contents(), before);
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
            "qingtong：不接受参数“b.csv”：“--import csv”只导入一个文件\n请用“qingtong --help”查看用法。\n");
  Result kind = run_with_options(dir, {"--import=xls", "a.xls"});
  EXPECT_EQ(kind.exit_code, 2);
  EXPECT_EQ(kind.err,
            "qingtong：无法识别的导入格式“xls”（只有 csv 和 xlsx 两种）\n请用“qingtong --help”查看用法。\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// The export of a register, imported into an empty folder, gives the same store file: quotes, commas,
// negative and extreme numbers, the euro sign (0x80 in CP936), a character that GBK lacks (U+20000, its
// GB18030 bytes in the file), and texts that a spreadsheet would take for formulas or that start with an
// apostrophe, which the export guards with one more. An export whose UTF-8 is valid GBK too (texts of two
// Chinese characters each) is read by its head row, which names fields in UTF-8 alone.
TEST(Import, TheExportImportedIntoAnEmptyFolderIsTheSameStoreFile) {
  const std::string mixed = kZhang + record({-7, "王\"五\"", "男", -1, "1999.9.9", "a,b", "1", "w@x"}) +
                            record({9, "=2+3", "'", 5, "@SUM(A1)", "''x", "+86", "-a@b"}) +
                            record({2147483647, "价€", "女", -2147483648, "-", "\"", ",", "\"a,\"\"b\""}) +
                            "8\n" + gbk("赵") + "\x95\x32\x82\x36" + gbk("\n女\n20\n-\n广州\n2\nz,\"@y\n");
  const std::string valid_both_ways = record({1001, "张三", "M", 18, "2001.1.1", "北京", "138", "zs@a.cn"});
  for (const std::string& store : {mixed, valid_both_ways}) {
    for (const char* bom : {"--no-bom", "--bom"}) {
      SCOPED_TRACE(std::string(bom) + (store == mixed ? " mixed" : " valid both ways"));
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

// A file's name and the head's cells are shown in the lines that tell of them, never acted on.
TEST(Import, ControlCharactersOfTheFileNameAndTheHeadAreShownAsQuestionMarks) {
  TempDir dir;
  dir.write("in\x1b[2J.csv", kBom +
                                 "学号,姓名,性别,年龄,生日,地址,电话,邮箱,备\xC2\x85注,x\x1b[Ay\r\n"
                                 "1,张三,男,18,2001.1.1,北京,138,zs@a.cn,1,2\r\n");
  Result r = run_with_options(dir, {"--import", "csv", "in\x1b[2J.csv"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "qingtong：已从 in?[2J.csv 导入 1 条记录（第一条：1 张三），登记表现有 1 条记录；"
            "未导入的列：备?注、x?[Ay。\n");
}
