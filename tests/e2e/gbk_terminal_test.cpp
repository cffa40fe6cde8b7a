// On a GBK terminal the program's bytes go out as they are, and typed GBK is stored as typed.
#include <gtest/gtest.h>

#include "../gbk_locale.h"
#include "harness.h"

namespace {

TEST(GbkTerminal, ShowsAndStoresGbkBytesUnchanged) {
  TestLocale locale("GBK");
  if (!locale.made()) GTEST_SKIP() << "no GBK locale can be compiled here (localedef is missing)";
  TempDir dir;
  // A character that GBK lacks, typed as its GB18030 bytes, is kept.
  std::string rare = "\x95\x32\x82\x36";
  Result r = run_piped(dir, gbk("2\n1\n7 张") + rare + gbk(" 男 18 b a t m\n2\n0\n"), locale.environment());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with(gbk(kMainMenu))) << utf8(r.out);
  EXPECT_NE(r.out.find(gbk(" 7        张") + rare +
                       gbk("   男    18   b          a          t              m"
                           "                   \n")),
            std::string::npos)
      << utf8(r.out);
  EXPECT_EQ(dir.read("xsxxk.txt"), "7\n" + gbk("张") + rare + "\n" + gbk("男\n18\nb\na\nt\nm\n"));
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
