// The command-line options: each does its one thing, touches no file and ends; anything else is refused.
// Without arguments the program is the menu program (every other test).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "../gbk_locale.h"
#include "harness.h"

namespace {

// Runs the program with command-line options in a temporary folder and compares its exit code,
// standard output and standard error with the texts expected. Most tests write kTwoRecords as the
// store file, run the program once or more and, where nothing may change, let an Untouched object
// compare the folder before and after. The two records stand out of number order, 1002 before
// 1001, so an export in table order differs from a sorted one, and a stray sort would rewrite the
// file.
const std::string kTwoRecords =
    record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}) +
    record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});

const std::string kCsvHead = "学号,姓名,性别,年龄,出生年月,地址,电话号码,电子邮箱\r\n";
// The head as an export starts without an option for the byte-order mark: the Windows program writes the
// mark then, for the spreadsheets of Chinese Windows; the Linux program does not.
std::string default_head() { return (testing_windows_program() ? "\xEF\xBB\xBF" : "") + kCsvHead; }

// The folder's entries and the store file's identity and time, to show that nothing was touched.
struct Untouched {
  // The snapshot is taken here, so the store file must be written first; a write between
  // construction and check() would count as a change.
  explicit Untouched(const TempDir& dir) : dir_(dir), names_(dir.names()) {
    stat(dir.file("xsxxk.txt").c_str(), &before_);
  }
  // A save that replaces the file by a new one shows in the inode, a write in place in the
  // modification time, and a lock, temporary or snapshot file left behind in the names.
  void check() const {
    struct stat after {};
    stat(dir_.file("xsxxk.txt").c_str(), &after);
    EXPECT_EQ(dir_.names(), names_);
    EXPECT_EQ(after.st_ino, before_.st_ino);
    EXPECT_TRUE(after.st_mtim.tv_sec == before_.st_mtim.tv_sec &&
                after.st_mtim.tv_nsec == before_.st_mtim.tv_nsec);
  }

 private:
  // Held by reference, so the TempDir must outlive this object; the tests declare it first.
  const TempDir& dir_;
  std::vector<std::string> names_;
  struct stat before_ {};
};

TEST(CommandLine, HelpAndVersionPrintAndEndWithoutTouchingAFile) {
  TempDir dir;
  dir.write("xsxxk.txt", kTwoRecords);
  Untouched untouched(dir);
  // The input holds menu answers, so a run that opened the menu in spite of the option would find
  // something to read, and its screens would break the checks on the output.
  Result help = run_with_options(dir, {"--help"}, "1\n0\n");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("用法：" + typed_command() + " [选项]\n")) << help.out;
  EXPECT_NE(help.out.find("\n                      " + typed_command() + " --export xlsx > 名册.xlsx）"),
            std::string::npos)
      << help.out;
  // The spaces belong to the searched text: with two in front, an option merely mentioned after a
  // single space in a sentence does not match.
  for (const char* option :
       {"  --help ", "  --version ", "  --export csv ", "      --bom ", "      --no-bom ", "  --export xlsx ",
        "  --import csv 文件 ", "      --encoding utf-8|gbk ", "      --fill 文字 ", "学籍号", "家庭住址",
        "联系电话", "e-mail", "birth date"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  EXPECT_EQ(help.err, "");

  Result version = run_with_options(dir, {"--version"}, "1\n0\n");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.out.starts_with("qingtong ") && version.out.ends_with("\n")) << version.out;
  // The first line break is also the last character, so the version is exactly one line.
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
  EXPECT_EQ(version.err, "");
  untouched.check();
}

TEST(CommandLine, OtherArgumentsAreRefusedWithCodeTwoAndWhy) {
  const std::string see_usage = "\n请用“" + typed_command() + " --help”查看用法。\n";
  auto unknown = [&](const std::string& a) { return "qingtong：无法识别的参数“" + a + "”" + see_usage; };
  // The option is named in one normal form: after "--export=csv" the message still says "--export
  // csv".
  auto not_taken = [&](const std::string& a, const std::string& option) {
    return "qingtong：不接受参数“" + a + "”：“" + option + "”之后不能再有参数" + see_usage;
  };
  const std::string no_format = "qingtong：“--export”之后缺少导出的格式（csv 或 xlsx）" + see_usage;
  auto bad_format = [&](const std::string& f) {
    return "qingtong：无法识别的导出格式“" + f + "”（只有 csv 和 xlsx 两种）" + see_usage;
  };
  struct Case {
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {{"--foo"}, unknown("--foo")},
      {{"-h"}, unknown("-h")},
      {{""}, unknown("")},
      {{"学号"}, unknown("学号")},
      {{"--x\x1b[2J\x7f\xc2\x85"}, unknown("--x?[2J??")},
      {{"--export"}, no_format},
      {{"--export="}, no_format},
      {{"--export", "xml"}, bad_format("xml")},
      {{"--export=xml"}, bad_format("xml")},
      {{"--help", "x"}, not_taken("x", "--help")},
      {{"--help", "--version"}, not_taken("--version", "--help")},
      {{"--version", "--help"}, not_taken("--help", "--version")},
      {{"--export", "csv", "--help"}, not_taken("--help", "--export csv")},
      {{"--export=csv", "csv"}, not_taken("csv", "--export csv")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    dir.write("xsxxk.txt", kTwoRecords);
    Untouched untouched(dir);
    // Answer 7 sorts and saves, so a refused option that fell through to the menu would change the
    // store file and be caught by check().
    Result r = run_with_options(dir, c.options, "7\n0\n");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    untouched.check();
  }
}

// As other tools do: output that cannot be written is a failure, told where it can still be seen.
TEST(CommandLine, HelpAndVersionIntoOutputThatCannotBeWrittenFail) {
  // /dev/full can be opened for writing, but each write to it fails with "no space left on
  // device".
  auto full_device = [] {
    int full = open("/dev/full", O_WRONLY);
    if (full >= 0) dup2(full, STDOUT_FILENO);
  };
  // Both original ends are closed after dup2, which leaves descriptor 1 as a writing end without a
  // reader: a write then raises SIGPIPE, or fails with EPIPE where that signal is ignored.
  auto closed_pipe = [] {
    int ends[2];
    if (pipe(ends) != 0) _exit(125);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
  };
  struct Case {
    std::string option, err;
  } cases[] = {
      {"--help", "qingtong：用法说明未能写到标准输出。\n"},
      {"--version", "qingtong：版本信息未能写到标准输出。\n"},
  };
  for (const Case& c : cases) {
    // The two lambdas have different types, so each is wrapped in std::function to give the braced
    // list one element type.
    for (const auto& unwritable : {std::function<void()>(full_device), std::function<void()>(closed_pipe)}) {
      SCOPED_TRACE(c.option);
      TempDir dir;
      Result r = run_with_options(dir, {c.option}, "", {}, unwritable);
      // SIGPIPE ends a process by default, before it could print a message; no signal here means
      // that the program outlived the failed write and reported it.
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, c.err);
    }
  }
}

TEST(CommandLine, ExportWritesTheRegisterAsCsvInTableOrder) {
  TempDir dir;
  // A quote and a comma in a word, a character that GBK lacks (its GB18030 bytes in the file), and texts
  // that a spreadsheet would take for formulas, or for a text marked by its apostrophe: each gets one
  // apostrophe more, while negative numbers stay numbers.
  std::string rare_gb18030 = "\x95\x32\x82\x36", rare_utf8 = "\xf0\xa0\x80\x80";
  // Record 8 is joined by hand, as its name continues after gbk("赵") with the raw four-byte
  // character.
  dir.write("xsxxk.txt", kTwoRecords + record({-7, "王\"五\"", "男", -1, "1999.9.9", "a,b", "1", "w@x"}) +
                             "8\n" + gbk("赵") + rare_gb18030 + "\n" + gbk("女\n20\n-\n广州\n2\nz,\"@y\n") +
                             record({3, "=2+3", "+1", -5, "@A1", "'x", "-1", "=HYPERLINK(\"a\")"}));
  Untouched untouched(dir);
  // The apostrophe goes in first, then the CSV quoting: =HYPERLINK("a") becomes '=HYPERLINK("a"),
  // which is then quoted with its inner quotes doubled. The column decides, not the look of the
  // value: the phone "-1" gets an apostrophe, the age -5 and the number -7 do not.
  std::string expected = default_head() +
                         "1002,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\r\n"
                         "1001,张三,男,18,2001.1.1,北京,13800000000,zs@a.cn\r\n"
                         "-7,\"王\"\"五\"\"\",男,-1,1999.9.9,\"a,b\",1,w@x\r\n"
                         "8,赵" +
                         rare_utf8 +
                         ",女,20,'-,广州,2,\"z,\"\"@y\"\r\n"
                         "3,'=2+3,'+1,-5,'@A1,''x,'-1,\"'=HYPERLINK(\"\"a\"\")\"\r\n";
  for (const char* spelling : {"--export csv", "--export=csv"}) {
    SCOPED_TRACE(spelling);
    // "--export" fills indexes 0 to 7, so index 8 is the '=' or the space that tells the two
    // spellings apart.
    std::vector<std::string> options = spelling[8] == '=' ? std::vector<std::string>{"--export=csv"}
                                                          : std::vector<std::string>{"--export", "csv"};
    Result r = run_with_options(dir, options);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
  }
  // UTF-8 on a GBK terminal too.
  TestLocale locale("GBK");
  if (locale.made()) {
    Result r = run_with_options(dir, {"--export", "csv"}, "", locale.environment());
    EXPECT_EQ(r.out, expected);
  }
  untouched.check();
}

TEST(CommandLine, ExportStartsWithAByteOrderMarkOnlyWhenAskedTo) {
  TempDir dir;
  dir.write("xsxxk.txt", kTwoRecords);
  std::string rows = kCsvHead +
                     "1002,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\r\n"
                     "1001,张三,男,18,2001.1.1,北京,13800000000,zs@a.cn\r\n";
  // With the option given, the expected text is spelled out instead of taken from default_head(),
  // since it must be the same on either platform.
  EXPECT_EQ(run_with_options(dir, {"--export", "csv", "--bom"}).out, "\xEF\xBB\xBF" + rows);
  EXPECT_EQ(run_with_options(dir, {"--export=csv", "--bom"}).out, "\xEF\xBB\xBF" + rows);
  EXPECT_EQ(run_with_options(dir, {"--export", "csv", "--no-bom"}).out, rows);
  // Only one of the two switches is taken; the second is refused as a surplus argument, and
  // nothing is exported.
  Result both = run_with_options(dir, {"--export", "csv", "--bom", "--no-bom"});
  EXPECT_EQ(both.exit_code, 2);
  EXPECT_EQ(both.out, "");
  EXPECT_EQ(both.err, "qingtong：不接受参数“--no-bom”：“--export csv”之后不能再有参数\n请用“" +
                          typed_command() + " --help”查看用法。\n");
}

TEST(CommandLine, ExportOfAnEmptyOrMissingRegisterIsTheHeadRowAlone) {
  TempDir dir;
  Result missing = run_with_options(dir, {"--export", "csv"});
  EXPECT_EQ(missing.exit_code, 0);
  EXPECT_EQ(missing.out, default_head());
  // Reading a register that does not exist must not create it, nor leave a lock file.
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
  dir.write("xsxxk.txt", "");
  EXPECT_EQ(run_with_options(dir, {"--export", "csv"}).out, default_head());
}

TEST(CommandLine, ExportOfAFileNotLoadedWholeWritesWhatLoadedAndFails) {
  TempDir dir;
  // The third record begins with a name where the student number belongs and breaks off after two
  // lines, so loading ends with two records.
  dir.write("xsxxk.txt", kTwoRecords + gbk("王五\n男\n"));
  Untouched untouched(dir);
  Result r = run_with_options(dir, {"--export", "csv"});
  // The rows are written, yet the code is 1, so that a calling script can tell a partial export
  // from a whole one.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, default_head() +
                       "1002,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\r\n"
                       "1001,张三,男,18,2001.1.1,北京,13800000000,zs@a.cn\r\n");
  EXPECT_EQ(r.err, "qingtong：xsxxk.txt 中有不符合格式的内容，只导出了已读入的 2 条记录。\n");
  untouched.check();  // no backup is made: nothing is saved
}

// A full device, and a standard output that is closed: the export went nowhere.
TEST(CommandLine, ExportThatCannotBeWrittenFails) {
  auto full_device = [] {
    int full = open("/dev/full", O_WRONLY);
    if (full >= 0) dup2(full, STDOUT_FILENO);
  };
  // Unlike the full device, this leaves descriptor 1 free, and POSIX gives the lowest free number
  // to the next file a process opens.
  auto closed_output = [] { close(STDOUT_FILENO); };
  struct Case {
    const char* format;
    std::string err;
  } cases[] = {
      {"csv", "qingtong：导出的内容未能全部写到标准输出。\n"},
      {"xlsx", "qingtong：导出的工作簿未能全部写到标准输出。\n"},
  };
  for (const Case& c : cases) {
    for (const auto& unwritable :
         {std::function<void()>(full_device), std::function<void()>(closed_output)}) {
      SCOPED_TRACE(c.format);
      TempDir dir;
      dir.write("xsxxk.txt", kTwoRecords);
      Result r = run_with_options(dir, {"--export", c.format}, "", {}, unwritable);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.err, c.err);
    }
  }
}

TEST(CommandLine, ExportRunsBesideTheProgramWithoutBlockingIt) {
  TempDir dir;
  dir.write("xsxxk.txt", kTwoRecords);
  PtySession running(dir);
  // Waiting for the menu makes sure that the first program is up and running before the export
  // starts beside it.
  running.read_until(kMenuPrompt);
  Result r = run_with_options(dir, {"--export", "csv"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, default_head() +
                       "1002,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\r\n"
                       "1001,张三,男,18,2001.1.1,北京,13800000000,zs@a.cn\r\n");
  running.send("7\n");  // the program still sorts and saves
  running.read_until(kPressKeyShown);
  // The sort turns 1002, 1001 into 1001, 1002, so this order on disk proves that the save went
  // through after the export.
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")),
            utf8(record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                 record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"})));
  // The "k" answers the key prompt left by the sort; only then is 0 read as the menu answer that
  // leaves.
  running.send("k0\n");
  running.read_until(kPressKeyShown);
  running.send("k");
  EXPECT_EQ(running.wait(), 0);
}

}  // namespace
