// A store file that a text editor saved in UTF-8, or Notepad in UTF-16 ("Unicode"), loads as its
// characters, says so once, and is kept as the backup before the first save writes it in GBK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string kZhang = record({1002, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1001, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kReadAsUtf8 =
    "\n注意：xsxxk.txt 是 UTF-8 文本，已按 UTF-8 读入；原文件将在第一次保存前另存为 xsxxk.txt.bak，"
    "此后以 GBK 保存。";

// UTF-8 with or without its byte-order mark, and UTF-16 with its mark in either byte order (Notepad's
// "Unicode" is little-endian, with CR LF line ends), characters beyond the BMP as surrogate pairs.
TEST(Utf8Store, LoadsAsItsCharactersAndIsSavedInGbkWithTheOriginalKept) {
  // This file's literals are UTF-8. The euro sign becomes 0x80 (CP936) and U+20000 its GB18030 bytes.
  const std::string text =
      "1002\n张三\n男\n18\n2001.1.1\n北京\n13800000000\nzs@a.cn\n"
      "1001\n李四\n女\n19\n2000.2.2\n上海\n13900000000\nls@a.cn\n"
      "3\n价€\n女\n1\n-\n深圳\n1\na@b\n"
      "4\n赵𠀀\n男\n2\n-\n-\n2\nz@y\n";
  const std::string sorted = record({3, "价€", "女", 1, "-", "深圳", "1", "a@b"}) + "4\n" + gbk("赵") +
                             "\x95\x32\x82\x36" + gbk("\n男\n2\n-\n-\n2\nz@y\n") + kLi + kZhang;
  const std::string read_as_utf16 =
      "\n注意：xsxxk.txt 是 UTF-16 文本，已按 UTF-16 读入；原文件将在第一次保存前另存为 xsxxk.txt.bak，"
      "此后以 GBK 保存。";
  struct Case {
    const char* what;
    std::string file, told;
  } cases[] = {
      {"UTF-8 without a byte-order mark", text, kReadAsUtf8},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text, kReadAsUtf8},
      {"UTF-16 little-endian", utf16_file(with_crlf(text)), read_as_utf16},
      {"UTF-16 big-endian", utf16_file(text, true), read_as_utf16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", c.file);
    Result r = run_piped(dir, "7\n0\n");  // sorting saves
    EXPECT_EQ(r.exit_code, 0);
    size_t told = r.out.find(c.told + kPressKey);
    EXPECT_NE(told, std::string::npos) << r.out;
    // The save names the backup it made, and tells the encoding no more.
    const std::string kept = "\n注意：保存前已把原来的 xsxxk.txt 另存为 xsxxk.txt.bak。";
    size_t saved = r.out.find(kept, told + c.told.size());
    EXPECT_NE(saved, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("注意：", told + c.told.size()), saved + 1) << "told once";
    EXPECT_EQ(r.out.find("注意：", saved + kept.size()), std::string::npos) << "told once";
    EXPECT_EQ(dir.read("xsxxk.txt"), sorted);
    EXPECT_EQ(dir.read("xsxxk.txt.bak"), c.file);
  }
}

TEST(Utf8Store, AGbkStoreFileIsReadAsBeforeAndNothingIsTold) {
  TempDir dir;
  // 女 in GBK (C5 AE) is valid UTF-8 too: the file stays GBK.
  std::string store = record({1, "f", "女", 1, "-", "-", "-", "-"}) + kZhang;
  dir.write("xsxxk.txt", store);
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.out.find("注意："), std::string::npos) << r.out;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
  EXPECT_EQ(dir.read("xsxxk.txt"), store);
}

TEST(Utf8Store, AUtf8FileNotLoadedWholeTellsBoth) {
  TempDir dir;
  dir.write("xsxxk.txt", utf8(kZhang) + "1003\n" + "欧阳娜娜娜\n");  // a name of 10 GBK bytes, cut short
  Result r = run_piped(dir, "0\n");
  size_t utf8_line = r.out.find(kReadAsUtf8);
  EXPECT_NE(utf8_line, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n注意：xsxxk.txt 的最后一条记录不完整", utf8_line), std::string::npos) << r.out;
}

TEST(Utf8Store, ExportsAndImportsIntoAUtf8StoreFile) {
  TempDir dir;
  dir.write("xsxxk.txt", utf8(kZhang));
  Result exported = run_with_options(dir, {"--export", "csv"});
  EXPECT_EQ(exported.exit_code, 0);
  EXPECT_EQ(exported.out,
            "学号,姓名,性别,年龄,出生年月,地址,电话号码,电子邮箱\r\n"
            "1002,张三,男,18,2001.1.1,北京,13800000000,zs@a.cn\r\n");
  EXPECT_EQ(dir.names(), std::vector<std::string>{"xsxxk.txt"});

  Result imported =
      run_with_options(dir, {"--import", "csv", "-"}, "1001,李四,女,19,2000.2.2,上海,13900000000,ls@a.cn\n");
  EXPECT_EQ(imported.exit_code, 0);
  EXPECT_EQ(imported.err,
            "qingtong：xsxxk.txt 原是 UTF-8 文本，已另存为 xsxxk.txt.bak，现以 GBK 保存。\n"
            "qingtong：已从 标准输入 导入 1 条记录（第一条：1001 李四），登记表现有 2 条记录。\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), kZhang + kLi);
  EXPECT_EQ(dir.read("xsxxk.txt.bak"), utf8(kZhang));
}

// The program's own GBK bytes are never guessed again: names whose GBK happens to be valid UTF-8 (甯风喆 is
// E5 B8 B7 E7 86 B4, which UTF-8 reads as 帷熴) stay as they were typed through the listing and the saves.
TEST(Utf8Store, GbkThatIsAlsoValidUtf8StaysGbk) {
  TempDir dir;
  Result r = run_piped(dir, "2\n1\n1001\n甯风喆\nM\n18\n-\n-\n-\n-\n2\n6\n7\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find("帷熴"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("注意"), std::string::npos) << r.out;
  const std::string saved = record({1001, "甯风喆", "M", 18, "-", "-", "-", "-"});
  EXPECT_EQ(dir.read("xsxxk.txt"), saved);
  EXPECT_EQ(dir.read("newstudk.txt"), saved);
  EXPECT_EQ(run_piped(dir, "0\n").out, kMainMenu + kPressKey);  // and it loads back as GBK, untold
}

// A UTF-8 file with letters beyond the ideographs (Wáng, Lü) is no GBK text: it is read as UTF-8 whole, and
// the records added to it make one GBK file.
TEST(Utf8Store, AUtf8FileWithLettersBeyondTheIdeographsIsConvertedWhole) {
  TempDir dir;
  const std::string text = utf8(kZhang) + "1003\nWáng\nm\n20\n-\n-\n-\n-\n1004\nLü\nf\n21\n-\n-\n-\n-\n";
  dir.write("xsxxk.txt", text);
  Result r = run_piped(dir, "2\n1\n1001 李四 女 19 2000.2.2 上海 13900000000 ls@a.cn\n2\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find(kReadAsUtf8), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("xsxxk.txt"),
            kZhang + gbk("1003\nWáng\nm\n20\n-\n-\n-\n-\n1004\nLü\nf\n21\n-\n-\n-\n-\n") + kLi);
  EXPECT_EQ(dir.read("xsxxk.txt.bak"), text);
}

// A unit that is no character (a lone surrogate, a last byte without its pair) is '?', and told; the import
// into such a file says what became of it.
TEST(Utf16Store, UnitsThatAreNoCharacterAreToldAndTheImportKeepsTheOriginal) {
  TempDir dir;
  std::string file =
      utf16_file("1\nA") + std::string("\x00\xD8", 2) + utf16_file("\nm\n1\n-\n-\n-\n-\n").substr(2);
  dir.write("xsxxk.txt", file + "x");
  Result r = run_piped(dir, "6\n0\n");
  EXPECT_NE(r.out.find("\n注意：xsxxk.txt 中有不是 UTF-16 字符的字节，已换成“?”"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" 1        A?  "), std::string::npos) << r.out;

  dir.write("xsxxk.txt", file);
  Result imported = run_with_options(dir, {"--import", "csv", "-"}, "2,b,f,2,-,-,-,-\n");
  EXPECT_EQ(imported.exit_code, 1) << "a file not loaded whole takes no import";
  dir.write("xsxxk.txt", utf16_file("1\nA\nm\n1\n-\n-\n-\n-\n"));
  imported = run_with_options(dir, {"--import", "csv", "-"}, "2,b,f,2,-,-,-,-\n");
  EXPECT_EQ(imported.exit_code, 0);
  EXPECT_EQ(imported.err,
            "qingtong：xsxxk.txt 原是 UTF-16 文本，已另存为 xsxxk.txt.bak，现以 GBK 保存。\n"
            "qingtong：已从 标准输入 导入 1 条记录（第一条：2 b），登记表现有 2 条记录。\n");
  EXPECT_EQ(dir.read("xsxxk.txt"), "1\nA\nm\n1\n-\n-\n-\n-\n2\nb\nf\n2\n-\n-\n-\n-\n");
}

// A file that is both valid GBK and valid UTF-8 is GBK, kept byte for byte; a byte-order mark makes it
// UTF-8. Bytes valid in neither are read as GBK and kept as they are.
TEST(Utf8Store, TheEncodingIsSettledByTheWholeFile) {
  const std::string both = "1\n" + gbk("甯风喆") + "\nM\n1\n-\n-\n-\n-\n";
  const std::string neither = "1\n\xff\xfe\nM\n1\n-\n-\n-\n-\n";
  struct Case {
    const char* what;
    std::string file, name;  // the name as the listing shows it
    bool utf8;
  } cases[] = {
      {"valid in both", both, "甯风喆", false},
      {"valid in both, with a byte-order mark", "\xEF\xBB\xBF" + both, "帷熴", true},
      {"valid in neither", neither, "??", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", c.file);
    Result r = run_piped(dir, "6\n0\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.find(kReadAsUtf8) != std::string::npos, c.utf8) << r.out;
    EXPECT_NE(r.out.find(" 1        " + c.name), std::string::npos) << r.out;
    if (!c.utf8) {
      EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
      EXPECT_EQ(dir.read("newstudk.txt"), c.file);
    }
  }
}

}  // namespace
