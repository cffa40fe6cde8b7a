// Control characters (C0, DEL, C1) in a store file that another program wrote: kept on disk, shown as '?'
// on every screen, exported as they are with a word on standard error.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

// U+009B, the one-byte CSI of some terminals, in GB18030.
const std::string kC1 = "\x81\x30\x83\x37";
// A name that would clear the screen, an address with a C1 control, a phone with DEL and a mail that
// would erase its own row and the one above.
const std::string kStore = gbk("1\nA\x1b[2J\n男\n18\nb\n") + kC1 +
                           "x\n\x7f"
                           "1\n\x1b[2K\x1b[A\n";
const std::string kRow =
    " 1        A?[2J    男    18   b          ?x         ?1             ?[2K?[A             \n";

TEST(Controls, AStoredControlCharacterIsShownAsAQuestionMarkAndStaysOnDisk) {
  struct Case {
    const char* what;
    std::string input, shown;
  } cases[] = {
      {"the listing", "6\n\n0\n", kRow},
      {"a search", "5\n1\n1\nn\n0\n", kRow},
      {"a change", "3\n1\n1\n2\n19\nn\nn\n0\n",
       "     1   A?[2J    男    19         b        ?x             ?1             ?[2K?[A\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kStore);
    Result r = run_piped(dir, c.input);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    for (std::string control : {"\x1b", "\x7f", "\xc2\x9b"})
      EXPECT_EQ(r.out.find(control), std::string::npos);
    std::string stored = kStore;
    if (c.input[0] == '3') stored.replace(stored.find("18"), 2, "19");
    EXPECT_EQ(dir.read("xsxxk.txt"), stored);  // loading and saving keep every byte
  }
}

TEST(Controls, TheExportWritesThemAsStoredAndSaysWhere) {
  TempDir dir;
  dir.write("xsxxk.txt", record({7, "张三", "男", 18, "b", "a", "t", "m"}) + kStore);
  Result r = run_with_options(dir, {"--export", "csv", "--no-bom"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\r\n1,A\x1b[2J,男,18,b,\xc2\x9bx,\x7f"
                       "1,\x1b[2K\x1b[A\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err,
            "qingtong：第 2 条记录（学号 1）的姓名含有控制字符，已照原样导出；导入时这一行会被拒绝。\n"
            "qingtong：第 2 条记录（学号 1）的地址含有控制字符，已照原样导出；导入时这一行会被拒绝。\n"
            "qingtong：第 2 条记录（学号 1）的电话号码含有控制字符，已照原样导出；导入时这一行会被拒绝。\n"
            "qingtong：第 2 条记录（学号 1）的电子邮箱含有控制字符，已照原样导出；导入时这一行会被拒绝。\n");
}

// A typed zero byte is a control character, as Ctrl-A is: left out of the field and told as one.
TEST(Controls, ATypedZeroByteIsLeftOutAndToldAsAControlCharacter) {
  TempDir dir;
  using namespace std::string_literals;
  Result r = run_piped(dir, "2\n1\n7 a\0b\x01 男 18 b a t m\n2\n0\n"s);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("名字：注意：其中有控制字符（已去掉），保存为“ab”。\n性别："), std::string::npos)
      << r.out;
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(record({7, "ab", "男", 18, "b", "a", "t", "m"})));
}

// Bytes of a GBK store file that are no character (0xFF, a lead byte without its trail) are '?' in the CSV
// file, and said, beside the control characters; the export runs.
TEST(Controls, TheExportTellsBytesThatAreNoCharacter) {
  TempDir dir;
  dir.write("xsxxk.txt", record({7, "张三", "男", 18, "b", "a", "t", "m"}) + "8\nA\xff" +
                             gbk("三\n男\n18\nb\n") + "\x1b\xff\nt\nm\n");
  Result r = run_with_options(dir, {"--export", "csv", "--no-bom"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.ends_with("\r\n8,A?三,男,18,b,\x1b?,t,m\r\n")) << r.out;
  EXPECT_EQ(
      r.err,
      "qingtong：第 2 条记录（学号 8）的姓名含有不是字符的字节，已作为“?”导出；导入后这一项就是“?”。\n"
      "qingtong：第 2 条记录（学号 8）的地址含有控制字符，已照原样导出；导入时这一行会被拒绝。\n"
      "qingtong：第 2 条记录（学号 8）的地址含有不是字符的字节，已作为“?”导出；导入后这一项就是“?”。\n");
}

}  // namespace
