// The encoding a class list is read in: what a mark, --encoding and the head row decide, and what is told
// when nothing decides.
#include "app/import_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "told.h"

namespace {

std::string utf8(const std::string& gbk) {
  std::string text;
  EXPECT_TRUE(convert_text(gbk, "UTF-8", "GBK", text));
  return text;
}

TEST(ImportEncoding, TheMarkTheOptionOrTheOneValidReadingDecides) {
  const std::string row = "1001,张三,男\n";  // GBK, as the program holds its text
  struct Case {
    std::string text;
    Encoding encoding;
    std::string gbk;
  } cases[] = {
      {row, Encoding::guess, row},                         // no UTF-8 reading
      {utf8(row), Encoding::guess, row},                   // no GBK reading
      {"\xEF\xBB\xBF" + utf8(row), Encoding::guess, row},  // the mark, taken off
      {"\xEF\xBB\xBF" + utf8(row), Encoding::utf8, row},
      {utf8(row), Encoding::gbk, utf8(row)},  // as the option says, bytes as they are
      {"1001,a,b\n", Encoding::utf8, "1001,a,b\n"},
      // valid both ways: the reading whose head names fields
      {utf8("学号,姓名\n") + "\xC3\xA9\n", Encoding::guess, "学号,姓名\n\xA8\xA6\n"},
      // a stray zero byte beside a comma is no UTF-16: it is kept, for its field to refuse
      {std::string("1,a,\0,x\n2,b,c,d\n", 17), Encoding::guess, std::string("1,a,\0,x\n2,b,c,d\n", 17)},
      // UTF-16 LE of 学号,姓名 with its mark
      {"\xFF\xFE" + std::string("\x66\x5B\xF7\x53\x2C\x00\xD3\x59\x0D\x54", 10), Encoding::guess,
       "学号,姓名"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string gbk;
    EXPECT_EQ(told([&] { EXPECT_TRUE(as_gbk(c.text, c.encoding, "a.csv", gbk)); }), "");
    EXPECT_EQ(gbk, c.gbk);
  }
}

TEST(ImportEncoding, WhatDecidesNothingIsToldAndRefused) {
  struct Case {
    std::string text;
    Encoding encoding;
    std::string said;
  } cases[] = {
      {"1001,\xC3\xA9\n", Encoding::guess,
       "qingtong：a.csv 第 1 行第 2 项按 UTF-8 是“\xA8\xA6”，按 GBK 是“\xC3\xA9”；请用 --encoding utf-8 或 "
       "--encoding gbk 说明文件的编码，未导入任何记录。\n"},
      {"a\nb\n\xB7\xC5\n", Encoding::utf8,
       "qingtong：a.csv 第 3 行不是有效的 UTF-8 文字，未导入任何记录。\n"},
      // without its mark, Chinese alone but for the separators
      {std::string("\x66\x5B\xF7\x53\x2C\x00\xD3\x59\x0D\x54\x0A\x00", 12), Encoding::guess,
       "qingtong：a.csv 像是没有字节顺序标记的 UTF-16 文字；请在保存时选带标记的 UTF-16（Unicode 文本）或 "
       "UTF-8，未导入任何记录。\n"},
      {"\xEF\xBB\xBF"
       "a\n",
       Encoding::gbk,
       "qingtong：a.csv 以 UTF-8 的字节顺序标记开头，不是 GBK 文字；请去掉 --encoding "
       "gbk，未导入任何记录。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string gbk;
    EXPECT_EQ(told([&] { EXPECT_FALSE(as_gbk(c.text, c.encoding, "a.csv", gbk)); }), c.said);
  }
}

}  // namespace
