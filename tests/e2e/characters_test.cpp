// Characters that CP936 lacks, through the whole program: GB18030's two-byte extras and its four-byte
// sequences are stored, listed and exported as the characters they are, whichever file brought them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A class list that a tool wrote in GB18030 gives its euro sign as A2 E3, which CP936 lacks: it is stored
// as CP936's 0x80, the bytes of the same text from a UTF-8 class list, and exported as the euro sign.
TEST(Characters, AGb18030ClassListIsStoredAsTheSameTextFromUtf8) {
  auto gbk_row = [](int number, const std::string& name) {
    return gbk(std::to_string(number) + ",") + name + gbk(",男,18,2001.1.1,北京,138,a@b.cn\r\n");
  };
  const std::string gb18030 =
      gbk_row(1, gbk("王") + "\xA2\xE3") + gbk_row(2, "\xA9\x89") + gbk_row(3, "\x95\x32\x82\x36");
  TempDir from_utf8;
  from_utf8.write("class.csv", "\xEF\xBB\xBF" + row(1, "王€") + row(2, "〾") + row(3, "𠀀"));
  ASSERT_EQ(run_with_options(from_utf8, {"--import", "csv", "class.csv"}).exit_code, 0);
  const std::string stored = from_utf8.read("xsxxk.txt");
  EXPECT_NE(stored.find("\n\xCD\xF5\x80\n"), std::string::npos);
  for (bool told : {false, true}) {
    TempDir dir;
    dir.write("class.csv", gb18030);
    std::vector<std::string> options = {"--import", "csv", "class.csv"};
    if (told) options.insert(options.end() - 1, {"--encoding", "gbk"});
    Result imported = run_with_options(dir, options);
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    EXPECT_EQ(dir.read("xsxxk.txt"), stored) << "--encoding gbk given: " << told;
    EXPECT_NE(run_with_options(dir, {"--export", "csv"}).out.find("\r\n" + row(1, "王€")), std::string::npos);
  }
}

}  // namespace
