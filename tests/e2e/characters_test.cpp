// Characters that CP936 lacks, through the whole program: GB18030's two-byte extras and its four-byte
// sequences are stored, listed and exported as the characters they are, whichever file brought them.
#include <gtest/gtest.h>

#include <algorithm>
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

// Characters that CP936 lacks take the columns that the program's width table gives them, whatever their
// bytes: a register that holds them is shown as the register holding CP936 characters of the same widths
// in their place, which the other screens' transcripts show padded a column a byte. The listing, the search
// rows and the change screen's row, each text field of a record.
TEST(Columns, CharactersOutsideCp936ArePaddedByTheirColumns) {
  struct Character {
    std::string utf8, stored, stand_in;  // stored in GB18030's four bytes; the stand-in is CP936's
  } characters[] = {
      {"한", "\x83\x36\x84\x33", "中"},    // Hangul: wide
      {"𠮷", "\x95\x34\xB2\x35", "吉"},    // beyond the BMP: wide
      {"ก", "\x81\x32\xCE\x39", "k"},      // Thai: one column
      {"\u0301", "\x81\x30\xBC\x37", ""},  // a combining mark: none
  };
  // Each record's eight fields, the characters written as {0} to {3}.
  const std::vector<std::vector<std::string>> records = {
      {"1001", "{0}{1}", "{2}", "18", "2001.1.1", "e{3}x", "138{2}", "{0}@a.cn"},
      {"1002", "李{0}", "{0}", "19", "{1}.2.2", "{2}{2}", "{3}139", "ls@{1}.cn"},
      {"1003", "王五", "男", "20", "2002.3.3", "上海", "13700000000", "ww@a.cn"},
  };
  auto store = [&](auto spelled) {
    std::string text;
    for (const auto& fields : records)
      for (const std::string& field : fields) {
        for (size_t at = 0, token; at <= field.size(); at = token + 3) {
          token = std::min(field.find('{', at), field.size());
          text += gbk(field.substr(at, token - at));
          if (token < field.size()) text += spelled(characters[field[token + 1] - '0']);
        }
        text += "\n";
      }
    return text;
  };
  // The listing, a search by sex, a search by number, and a change of the first record's age.
  auto typed = [](const std::string& sex) {
    return "6\n\n5\n3\n" + sex + "\ny\n1\n1001\nn\n\n3\n1\n1001\n2\n21\nn\nn\n\n0\n";
  };
  TempDir dir, cp936;
  dir.write("xsxxk.txt", store([](const Character& c) { return c.stored; }));
  cp936.write("xsxxk.txt", store([](const Character& c) { return gbk(c.stand_in); }));
  std::string shown = run_piped(dir, typed("한")).out;
  const std::string expected = run_piped(cp936, typed("中")).out;
  for (const Character& c : characters)
    for (size_t at; (at = shown.find(c.utf8)) != std::string::npos;)
      shown.replace(at, c.utf8.size(), c.stand_in);
  EXPECT_EQ(shown, expected);
  for (const char* screen : {"查询到的信息如下", "修改后数据如下", " 1001     中吉     k     21   2001.1.1"})
    EXPECT_NE(expected.find(screen), std::string::npos) << screen << " is missing from:\n" << expected;
}

// At a terminal the rows are padded as through a pipe: the widths are the program's own, not the terminal's.
TEST(ColumnsOnTerminal, AreThoseOfTheListingThroughAPipe) {
  TempDir dir;
  // Hangul and 国, Thai, and e with a combining acute: four columns, one, and one.
  dir.write("xsxxk.txt", "1001\n\x83\x36\x84\x33" + gbk("国") +
                             "\n\x81\x32\xCE\x39\n18\n2001.1.1\ne\x81\x30\xBC\x37\n" + "138\na@b.cn\n");
  const std::string piped = run_piped(dir, "6\n\n0\n").out;
  const size_t row = piped.find(" 1001 ");
  ASSERT_NE(row, std::string::npos) << piped;
  const std::string line = piped.substr(row, piped.find('\n', row) + 1 - row);
  EXPECT_EQ(
      line,
      " 1001     한国     ก     18   2001.1.1   e\u0301          138            a@b.cn              \n");
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  pty.send("6\n");
  std::string listing = pty.read_until(kPressKeyShown);
  EXPECT_NE(listing.find(on_terminal(line)), std::string::npos) << listing;
  pty.send("k");
  pty.read_until(kMenuPrompt);
  EXPECT_EQ(pty.leave(), 0);
}

}  // namespace
