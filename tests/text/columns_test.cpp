// The columns of GBK text: a column a byte for what CP936 holds, the width table for the rest.
#include "text/columns.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Columns, CountCp936ByBytesAndFourByteSequencesByTheirCharacters) {
  struct Case {
    const char* what;
    std::string gbk;
    size_t columns;
  } cases[] = {
      {"ASCII", "abc", 3},
      {"Chinese characters", "\xD5\xC5\xC8\xFD", 4},
      {"the euro sign, one byte", "\x80", 1},
      {"a two-byte extra of GB18030 (U+303E)", "\xA9\x89", 2},
      {"Hangul", "\x83\x36\x84\x33", 2},
      {"beyond the BMP (U+20BB7)", "\x95\x34\xB2\x35", 2},
      {"a full-width form CP936 lacks (U+FF5F)", "\x84\x31\x95\x35", 2},
      {"Thai", "\x81\x32\xCE\x39", 1},
      {"a combining acute after e", "e\x81\x30\xBC\x37", 1},
      {"a byte that starts no character", "a\xFF", 2},
      {"a four-byte sequence cut short", "\x83\x36\x84", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(gbk_columns(c.gbk), c.columns) << c.what;
}

TEST(Columns, OfCharactersAtTheEdgesOfTheTable) {
  struct Case {
    char32_t code;
    int columns;
  } cases[] = {
      {0x10FF, 1}, {0x1100, 2}, {0x115F, 2},  {0x1160, 0},  {0x02FF, 1},  {0x0300, 0},  {0x036F, 0},
      {0x0370, 1}, {0x20DD, 0},  // an enclosing mark
      {0x3029, 2}, {0x302A, 0}, {0x1F600, 2}, {0x3FFFD, 2}, {0x3FFFE, 1}, {0xE0100, 0}, {0x10FFFF, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(code_columns(c.code), c.columns) << std::hex << unsigned(c.code);
}

// Besides the combining marks, the characters that terminals draw in no column take none: format
// characters (but the soft hyphen and the marks that stand before a number, which are drawn), and the
// Hangul vowels and final consonants that join the syllable before them, and the separators of lines
// and paragraphs, which have no glyph.
TEST(Columns, OfCharactersThatTerminalsDrawInNoColumn) {
  struct Case {
    const char* what;
    char32_t code;
    int columns;
  } cases[] = {
      {"zero-width space", 0x200B, 0},       {"zero-width joiner", 0x200D, 0},
      {"byte-order mark", 0xFEFF, 0},        {"Arabic letter mark", 0x061C, 0},
      {"language tag", 0xE0001, 0},          {"soft hyphen", 0x00AD, 1},
      {"Arabic number sign", 0x0600, 1},     {"Hangul vowel, the first", 0x1160, 0},
      {"Hangul final, the last", 0x11FF, 0}, {"after the Hangul jamo", 0x1200, 1},
      {"the last syllable", 0xD7A3, 2},      {"Jamo Extended-B, vowel", 0xD7B0, 0},
      {"Jamo Extended-B, final", 0xD7FB, 0}, {"line separator", 0x2028, 0},
      {"paragraph separator", 0x2029, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(code_columns(c.code), c.columns) << c.what;
}

}  // namespace
