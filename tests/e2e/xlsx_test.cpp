// The register as an Excel workbook on standard output, read back by a real reader of such files.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// What openpyxl makes of the workbook `bytes` (see read_xlsx.py).
std::string as_read(const TempDir& dir, const std::string& bytes) {
  dir.write("out.xlsx", bytes);
  return output_of("/usr/bin/python3 " READ_XLSX " '" + dir.file("out.xlsx") + "' 2>&1");
}

// The rows of the workbook `bytes` as LibreOffice reads it, each a list of its cells' texts: converted to
// CSV in UTF-8 by soffice, with a profile of the test's own, and split here.
std::vector<std::vector<std::string>> as_read_by_libreoffice(const TempDir& dir, const std::string& bytes) {
  dir.write("lo.xlsx", bytes);
  output_of("soffice -env:UserInstallation=file://" + dir.file("lo-profile") +
            " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" + dir.path() +
            "' '" + dir.file("lo.xlsx") + "' 2>&1");
  std::string csv = output_of("cat '" + dir.file("lo.csv") + "'");
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false, any = false;
  for (size_t at = 0; at < csv.size(); ++at) {
    char c = csv[at];
    if (quoted && c == '"' && at + 1 < csv.size() && csv[at + 1] == '"') {
      cell += '"';
      ++at;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == '\n')) {
      rows.back().push_back(cell);
      cell.clear();
      if (c == '\n') rows.emplace_back();
    } else {
      cell += c;
    }
    any = true;
  }
  if (rows.back().empty()) rows.pop_back();
  if (!any) rows.clear();
  return rows;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* entries = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(entries))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(entries);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kHeadCells =
    "A1 s bold '学号'\nB1 s bold '姓名'\nC1 s bold '性别'\nD1 s bold '年龄'\n"
    "E1 s bold '出生年月'\nF1 s bold '地址'\nG1 s bold '电话号码'\nH1 s bold '电子邮箱'\n";

TEST(Xlsx, TheWorkbookHoldsTheRegisterWithEachFieldOfItsType) {
  TempDir dir;
  // What a CSV file loses in a spreadsheet: the phone's digits, the leading 0, a birth date as a date.
  dir.write("xsxxk.txt",
            record({1001, "张三", "男", 18, "2001.1.1", "北京海淀", "13800000000", "zs@a.cn"}) +
                record({-7, "欧阳娜娜", "女", -1, "2000.12.3", "-", "057187654321", "\"a,b\"@x"}));
  mkdir(dir.file("TMP").c_str(), 0700);
  // The Windows program's temporary folder is the Wine prefix's.
  const std::string temporary =
      testing_windows_program()
          ? std::string(std::getenv("WINEPREFIX")) + "/drive_c/users/" + getpwuid(getuid())->pw_name + "/Temp"
          : dir.file("TMP");
  std::vector<std::string> env;
  if (!testing_windows_program())
    env.push_back("TMPDIR=" + dir.file("TMP"));  // Wine keeps its own files there
  Result r = run_with_options(dir, {"--export", "xlsx"}, "", env);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(as_read(dir, r.out),
            "sheets 学生名册\n"
            "frozen A2\n"
            "print titles $1:$1\n"
            "fit to page True 1 0\n"
            // Each column as wide as its longest value and one more, a Chinese character two columns.
            "widths 5 9 5 5 10 9 13 9\n" +
                kHeadCells +
                "A2 n - 1001\nB2 s - '张三'\nC2 s - '男'\nD2 n - 18\n"
                "E2 s - '2001.1.1'\nF2 s - '北京海淀'\nG2 s - '13800000000'\nH2 s - 'zs@a.cn'\n"
                "A3 n - -7\nB3 s - '欧阳娜娜'\nC3 s - '女'\nD3 n - -1\n"
                "E3 s - '2000.12.3'\nF3 s - '-'\nG3 s - '057187654321'\nH3 s - '\"a,b\"@x'\n");
  // The library's folder and files are gone; nothing else was written.
  for (const std::string& name : names_in(temporary))
    EXPECT_FALSE(name.starts_with("qingtong-xlsx-")) << name;
  if (!testing_windows_program()) {
    EXPECT_EQ(names_in(dir.file("TMP")), std::vector<std::string>{});
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"TMP", "out.xlsx", "xsxxk.txt"}));
}

// A workbook's text takes "_xHHHH_" for an escaped character: every text that looks like one reads back as
// stored, in LibreOffice (which also takes fewer digits) and in openpyxl.
TEST(Xlsx, TextsThatLookLikeEscapesReadBackAsStored) {
  if (output_of("command -v soffice").empty()) GTEST_SKIP() << "soffice (libreoffice-calc) is not installed";
  const std::vector<std::string> texts = {"_x0041_",  "_x005F_", "_x0041_x0042_", "_X0041_",
                                          "_x004_",   "a_x4_b",  "__x0041_",      "_x0041__",
                                          "_x00e9_x", "_x0041",  "x_x_"};
  TempDir dir;
  std::string store;
  for (size_t i = 0; i < texts.size(); ++i) store += record({long(i), "n", "m", 1, "-", "-", "-", texts[i]});
  dir.write("xsxxk.txt", store);
  Result r = run_with_options(dir, {"--export", "xlsx"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::vector<std::string>> rows = as_read_by_libreoffice(dir, r.out);
  ASSERT_EQ(rows.size(), texts.size() + 1);
  std::string by_openpyxl = as_read(dir, r.out);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_EQ(rows[i + 1].size(), 8u);
    EXPECT_EQ(rows[i + 1][7], texts[i]);
    // openpyxl drops every "x005F_" it reads, the escape's own included: it judges the other texts.
    if (texts[i].find("x005F_") == std::string::npos) {
      std::string cell = "H" + std::to_string(i + 2) + " s - '" + texts[i] + "'\n";
      EXPECT_NE(by_openpyxl.find(cell), std::string::npos) << by_openpyxl;
    }
  }
}

// What the workbook cannot hold as stored is said as the CSV export says it, and the export runs.
TEST(Xlsx, FieldsItCannotCarryAsStoredAreTold) {
  TempDir dir;
  dir.write("xsxxk.txt", "8\nA\xff" + gbk("三\n男\n18\nb\n") + "\x01x\nt\nm\n");
  Result r = run_with_options(dir, {"--export", "xlsx"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "qingtong：第 1 条记录（学号 8）的姓名含有不是字符的字节，已作为“?”导出；导入后这一项就是“?”。\n"
            "qingtong：第 1 条记录（学号 8）的地址含有控制字符，已照原样导出；导入时这一行会被拒绝。\n");
  std::string read = as_read(dir, r.out);
  EXPECT_NE(read.find("B2 s - 'A?三'\n"), std::string::npos) << read;
}

TEST(Xlsx, AnEmptyRegisterIsTheHeadRowAlone) {
  TempDir dir;
  Result r = run_with_options(dir, {"--export", "xlsx"});
  EXPECT_EQ(r.exit_code, 0);
  std::string read = as_read(dir, r.out);
  EXPECT_NE(read.find("widths 5 5 5 5 9 5 9 9\n" + kHeadCells), std::string::npos) << read;
  EXPECT_EQ(read.find("A2 "), std::string::npos) << read;
}

TEST(Xlsx, IsRefusedAtATerminalAndWithMoreArguments) {
  TempDir dir;
  dir.write("xsxxk.txt", record({1001, "张三", "男", 18, "2001.1.1", "北京", "138", "zs@a.cn"}));
  Result at_terminal = run_with_options(dir, {"--export", "xlsx"}, "", {}, [] {
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(125);
    dup2(slave, STDOUT_FILENO);
  });
  EXPECT_EQ(at_terminal.exit_code, 1);
  EXPECT_EQ(at_terminal.err, "qingtong：工作簿不能显示在终端上，请把标准输出重定向到文件，例如：" +
                                 typed_command() + " --export xlsx > 名册.xlsx\n");
  Result more = run_with_options(dir, {"--export", "xlsx", "--bom"});
  EXPECT_EQ(more.exit_code, 2);
  EXPECT_EQ(more.out, "");
  EXPECT_EQ(more.err, "qingtong：不接受参数“--bom”：“--export xlsx”之后不能再有参数\n请用“" +
                          typed_command() + " --help”查看用法。\n");
}

TEST(Xlsx, AStoreFileNotLoadedWholeIsExportedAsFarAsItLoadedAndFails) {
  TempDir dir;
  dir.write("xsxxk.txt",
            record({1001, "张三", "男", 18, "2001.1.1", "北京", "138", "zs@a.cn"}) + gbk("王五\n男\n"));
  Result r = run_with_options(dir, {"--export", "xlsx"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "qingtong：xsxxk.txt 中有不符合格式的内容，只导出了已读入的 1 条记录。\n");
  std::string read = as_read(dir, r.out);
  EXPECT_NE(read.find("B2 s - '张三'\n"), std::string::npos) << read;
  EXPECT_EQ(read.find("A3 "), std::string::npos) << read;
}

// A library that cannot be loaded is named with its package and the loader's reason.
TEST(Xlsx, ALibraryThatCannotBeLoadedIsToldWithTheLoadersReason) {
  if (testing_windows_program()) GTEST_SKIP() << "the Windows program has the library built in";
  TempDir dir;
  mkdir(dir.file("lib").c_str(), 0700);
  dir.write("lib/libxlsxwriter.so.4", "");  // found before the system's, and no shared library
  Result r = run_with_options(dir, {"--export", "xlsx"}, "", {"LD_LIBRARY_PATH=" + dir.file("lib")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qingtong：无法导出 xlsx：未能载入 libxlsxwriter.so.4（Debian 软件包 libxlsxwriter4）：" +
                       dir.file("lib/libxlsxwriter.so.4") + ": file too short。\n");
}

// In a temporary folder that others may write (no sticky bit), another user renames the private folder
// while the library writes the workbook and puts a link to a folder of the user's in its place (the
// preload plays that user at the moment the workbook is opened): the workbook is written in the folder all
// the same, and the folder that the link names keeps every file it had.
TEST(Xlsx, ALinkSwappedInForThePrivateFolderLeadsNowhere) {
  if (testing_windows_program()) GTEST_SKIP() << "a shared temporary folder and its links are a POSIX matter";
  TempDir dir;
  dir.write("xsxxk.txt", record({1001, "张三", "男", 18, "2001.1.1", "北京", "138", "zs@a.cn"}));
  mkdir(dir.file("TMP").c_str(), 0777);
  chmod(dir.file("TMP").c_str(), 0777);
  mkdir(dir.file("own").c_str(), 0700);
  dir.write("own/keep.txt", "kept");
  Result r = run_with_options(dir, {"--export", "xlsx"}, "",
                              {"TMPDIR=" + dir.file("TMP"), "SWAP_LINK_TO=" + dir.file("own"),
                               "LD_PRELOAD=" SWAP_FOLDER_PRELOAD, "ASAN_OPTIONS=verify_asan_link_order=0"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  std::string read = as_read(dir, r.out);
  EXPECT_NE(read.find("B2 s - '张三'\n"), std::string::npos) << read;
  EXPECT_EQ(names_in(dir.file("own")), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(dir.read("own/keep.txt"), "kept");
  // The swap was played: the renamed folder is left empty, the link as it was put.
  std::vector<std::string> left = names_in(dir.file("TMP"));
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], "moved");
  EXPECT_TRUE(left[1].starts_with("qingtong-xlsx-")) << left[1];
  EXPECT_EQ(names_in(dir.file("TMP/moved")), std::vector<std::string>{});
  struct stat link;
  EXPECT_TRUE(lstat(dir.file("TMP/" + left[1]).c_str(), &link) == 0 && S_ISLNK(link.st_mode));
}

// A temporary folder that the workbook cannot be made in is named for what is wrong with it, in the
// program's words alone, and leaves no folder behind; one whose path is near the system's limit serves as
// any other.
TEST(Xlsx, ATemporaryFolderThatFailsIsToldByItsCause) {
  if (testing_windows_program())
    GTEST_SKIP() << "TMPDIR, file-size limits and mounts are the Linux program's";
  TempDir dir;
  dir.write("xsxxk.txt", record({1001, "张三", "男", 18, "2001.1.1", "北京", "138", "zs@a.cn"}));
  // Folders nested until the path is a little shorter than PATH_MAX, with no room for the private
  // folder's path and the workbook's name after it.
  std::string deep = dir.file("deep");
  mkdir(deep.c_str(), 0700);
  while (deep.size() < PATH_MAX - 30) {
    deep += "/" + std::string(std::min<size_t>(200, PATH_MAX - 31 - deep.size()), 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep.size();
  }
  dir.write("a-file", "");
  FullDisk full(dir.file("full"));
  const std::string not_made = "qingtong：工作簿未能写成（";
  const std::string no_folder = "qingtong：无法在临时文件夹中建立工作簿的文件夹（";
  struct Case {
    const char* what;
    std::string temporary, err;
    std::function<void()> in_child;
  } cases[] = {
      {"a path near the limit", deep, "", {}},
      {"not a folder", dir.file("a-file"), no_folder + "路径中有一项不是目录），未导出。\n", {}},
      {"a path too long", dir.file(std::string(PATH_MAX, 'x')), no_folder + "路径太长），未导出。\n", {}},
      {"a file-size limit", dir.file("TMP"), not_made + "文件超出大小限制），未导出。\n",
       [] { limit_file_size(2000); }},
      {"a full disk", dir.file("full"), not_made + "磁盘空间不足），未导出。\n", {}},
      {"no permission", dir.file("shut"), no_folder + "没有访问权限），未导出。\n", become_nobody},
  };
  mkdir(dir.file("TMP").c_str(), 0700);
  mkdir(dir.file("shut").c_str(), 0555);
  chmod(dir.path().c_str(), 0755);
  chmod(dir.file("xsxxk.txt").c_str(), 0644);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.temporary == dir.file("full") && !full.mounted()) {
      std::printf("skipped %s: cannot mount a tmpfs here\n", c.what);
      continue;
    }
    if (c.in_child && c.temporary == dir.file("shut") && !can_become_nobody()) {
      std::printf("skipped %s: cannot run the program as an unprivileged user here\n", c.what);
      continue;
    }
    Result r = run_with_options(dir, {"--export", "xlsx"}, "", {"TMPDIR=" + c.temporary}, c.in_child);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_code, c.err.empty() ? 0 : 1);
    if (c.err.empty()) {
      std::string read = as_read(dir, r.out);
      EXPECT_NE(read.find("B2 s - '张三'\n"), std::string::npos) << read;
    } else {
      EXPECT_EQ(r.out, "");
    }
    struct stat status;
    if (stat(c.temporary.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      std::vector<std::string> left = names_in(c.temporary);
      std::erase(left, "filler");
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }
}

}  // namespace
