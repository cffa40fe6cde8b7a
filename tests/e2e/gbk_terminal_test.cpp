// On a GBK terminal the program's bytes go out as they are, and typed GBK is stored as typed.
#include <gtest/gtest.h>

#include "../gbk_locale.h"
#include "harness.h"

namespace {

TEST(GbkTerminal, ShowsAndStoresGbkBytesUnchanged) {
  TestLocale locale("GBK");
  if (!locale.made()) GTEST_SKIP() << "no GBK locale can be compiled here (localedef is missing)";
  TempDir dir;
  // A character that GBK lacks, typed as its GB18030 bytes, is kept, and listed in its two columns.
  std::string rare = "\x95\x32\x82\x36";
  Result r = run_piped(dir, gbk("2\n1\n7 张") + rare + gbk(" 男 18 b a t m\n2\n0\n"), locale.environment());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with(gbk(kMainMenu))) << utf8(r.out);
  EXPECT_NE(r.out.find(gbk(" 7        张") + rare +
                       gbk("     男    18   b          a          t              m"
                           "                   \n")),
            std::string::npos)
      << utf8(r.out);
  EXPECT_EQ(dir.read("xsxxk.txt"), "7\n" + gbk("张") + rare + "\n" + gbk("男\n18\nb\na\nt\nm\n"));
}

// The line editor of GBK and GB18030 terminals moves over their characters whole, four-byte ones too.
TEST(GbkTerminal, TheLineEditorTakesItsCharactersWhole) {
  for (const char* charmap : {"GBK", "GB18030"}) {
    SCOPED_TRACE(charmap);
    TestLocale locale(charmap);
    if (!locale.made()) GTEST_SKIP() << "no " << charmap << " locale can be compiled here";
    TempDir dir;
    PtySession pty(dir, locale.environment());
    pty.read_until(gbk(kMenuPrompt));
    std::string rare = "\x95\x32\x82\x36";
    pty.send("2\r1\r7\r" + gbk("张") + rare + "\x1b[D\x1b[DA\x1b[FB\r" + gbk("男") + "\r18\rb\ra\rt\rm\r2\r");
    std::string shown = pty.read_until(gbk(kPressKeyShown));
    EXPECT_NE(shown.find(gbk("张") + rare + "\x1b[2D\x1b[2DA" + gbk("张") + rare), std::string::npos)
        << utf8(shown);
    pty.send("k");
    pty.read_until(gbk(kMenuPrompt));
    pty.send("0\r");
    pty.read_until(gbk(kPressKeyShown));
    pty.send("k");
    EXPECT_EQ(pty.wait(), 0);
    EXPECT_EQ(dir.read("xsxxk.txt"), "7\nA" + gbk("张") + rare + "B\n" + gbk("男\n18\nb\na\nt\nm\n"));
  }
}

// GB18030 has the euro sign at A2 E3, where CP936 and so the store file have 0x80: it is converted both
// ways, as every other character is.
TEST(Gb18030Terminal, ConvertsTheEuroSignBothWays) {
  TestLocale locale("GB18030");
  if (!locale.made()) GTEST_SKIP() << "no GB18030 locale can be compiled here (localedef is missing)";
  TempDir dir;
  dir.write("xsxxk.txt", record({1, "张三", "男", 18, "b", "€", "t", "m"}));
  Result r =
      run_piped(dir, gbk("2\n1\n7 王五 男 18 b ") + "\xa2\xe3" + gbk(" t m\n2\n0\n"), locale.environment());
  EXPECT_EQ(r.exit_code, 0);
  std::string shown = utf8(r.out);  // GB18030's decoder takes no 0x80
  size_t first = shown.find("€"), last = shown.rfind("€");
  EXPECT_TRUE(first != std::string::npos && first != last) << shown;
  EXPECT_EQ(dir.read("xsxxk.txt"), record({1, "张三", "男", 18, "b", "€", "t", "m"}) +
                                       record({7, "王五", "男", 18, "b", "€", "t", "m"}));
}

}  // namespace
