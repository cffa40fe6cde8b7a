// On a GBK terminal the program's bytes go out as they are, and typed GBK is stored as typed.
#include <gtest/gtest.h>

#include "../gbk_locale.h"
#include "harness.h"

namespace {

TEST(GbkTerminal, ShowsAndStoresGbkBytesUnchanged) {
  std::string locales = gbk_locale_path();
  if (locales.empty()) GTEST_SKIP() << "no GBK locale can be compiled here (localedef is missing)";
  TempDir dir;
  // A character that GBK lacks, typed as its GB18030 bytes, is kept.
  std::string rare = "\x95\x32\x82\x36";
  Result r = run_piped(dir, gbk("2\n1\n7 张") + rare + gbk(" 男 18 b a t m\n2\n0\n"),
                       {"LOCPATH=" + locales, "LC_ALL=zh_CN.GBK"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with(gbk(kMainMenu))) << utf8(r.out);
  EXPECT_NE(r.out.find(gbk(" 7        张") + rare +
                       gbk("   男    18   b          a          t              m"
                           "                   \n")),
            std::string::npos)
      << utf8(r.out);
  EXPECT_EQ(dir.read("xsxxk.txt"), "7\n" + gbk("张") + rare + "\n" + gbk("男\n18\nb\na\nt\nm\n"));
}

}  // namespace
