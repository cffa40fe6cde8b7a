// Characters that CP936 lacks, through the whole program: GB18030's two-byte extras and its four-byte
// sequences are stored, listed and exported as the characters they are, whichever file brought them.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

// A name in its two spellings: the UTF-8 that the screens and the export show, the GBK that is stored.
struct Name {
  std::string utf8, stored;
};
const Name kNames[] = {
    {"〾", "\xA9\x89"},          // U+303E, one of GB18030's two-byte extras
    {"王€", "\xCD\xF5\x80"},     // the euro sign, CP936's one byte
    {"𠀀", "\x95\x32\x82\x36"},  // U+20000, a four-byte sequence
    {"한", "\x83\x36\x84\x33"},  // Hangul, which no Chinese code page has
};

std::string row(int number, const std::string& name) {
  return std::to_string(number) + "," + name + ",男,18,2001.1.1,北京,138,a@b.cn\r\n";
}

TEST(Characters, AUtf8ImportIsStoredListedAndExportedAsTheSameCharacters) {
  TempDir dir;
  std::string csv = "\xEF\xBB\xBF";
  std::string exported = "学号,姓名,性别,年龄,出生年月,地址,电话号码,电子邮箱\r\n";
  int number = 1;
  for (const Name& name : kNames) {
    csv += row(number, name.utf8);
    exported += row(number++, name.utf8);
  }
  dir.write("class.csv", csv);
  ASSERT_EQ(run_with_options(dir, {"--import", "csv", "class.csv"}).exit_code, 0);
  std::string stored = dir.read("xsxxk.txt");
  for (const Name& name : kNames)
    EXPECT_NE(stored.find("\n" + name.stored + "\n"), std::string::npos) << name.utf8;
  EXPECT_EQ(run_with_options(dir, {"--export", "csv"}).out, exported);
  std::string listing = run_piped(dir, "6\n0\n").out;
  for (const Name& name : kNames) EXPECT_NE(listing.find(name.utf8), std::string::npos) << name.utf8;
  EXPECT_EQ(listing.find('?'), std::string::npos) << listing;
}

// A class list that a tool wrote in GB18030 gives its euro sign as A2 E3, which CP936 lacks.
TEST(Characters, AGb18030EuroSignIsExportedAsTheEuroSign) {
  TempDir dir;
  dir.write("class.csv", gbk("1,王") + "\xA2\xE3" + gbk(",男,18,2001.1.1,北京,138,a@b.cn\r\n"));
  ASSERT_EQ(run_with_options(dir, {"--import", "csv", "class.csv"}).exit_code, 0);
  EXPECT_NE(run_with_options(dir, {"--export", "csv"}).out.find("\r\n" + row(1, "王€")), std::string::npos);
}

}  // namespace
