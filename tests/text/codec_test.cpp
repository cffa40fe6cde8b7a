// The codec against Python's own codecs, for every code point, and its checks of whole texts.
#include "text/codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(std::string_view bytes) {
  std::string out;
  char two[3];
  for (char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

std::string from_hex(const char* text) {
  std::string bytes;
  for (unsigned byte; std::sscanf(text, "%2x", &byte) == 1; text += 2) bytes += char(byte);
  return bytes;
}

// Every code point but the surrogates is written as the reference says and read back from those bytes;
// every sequence of one or two bytes, and the four-byte ones at the edges of its ranges, is read as the
// reference reads it. The reference is made by the tables' own generator from Python's gbk (with CP936's
// 0x80 for the euro sign) and gb18030 codecs.
TEST(Codec, AgreesWithPythonsCodecsOnEveryCodePoint) {
  std::FILE* reference = popen("python3 " QINGTONG_CODEC_TABLES " --reference", "r");
  ASSERT_NE(reference, nullptr);
  char line[64], bytes_hex[16], code_hex[16], kind;
  size_t written = 0, read = 0;
  std::string out;
  while (std::fgets(line, sizeof line, reference)) {
    ASSERT_EQ(std::sscanf(line, "%c %15s %15s", &kind, bytes_hex, code_hex), 3) << line;
    std::string bytes = from_hex(bytes_hex);
    bool character = code_hex[0] != '-';
    char32_t code = character ? char32_t(std::strtoul(code_hex, nullptr, 16)) : 0;
    Decoded one = decode_gbk(bytes);
    if (character) {
      ASSERT_EQ(one.length, bytes.size()) << line;
      ASSERT_EQ(one.code, code) << line;
    } else {
      ASSERT_TRUE(one.length == 0 || one.length > bytes.size()) << line;
    }
    ASSERT_EQ(valid_gbk(bytes), character) << line;
    if (kind == '=') {
      out.clear();
      ASSERT_TRUE(append_gbk(code, out)) << line;
      ASSERT_EQ(hex(out), bytes_hex) << line;
      ++written;
    }
    ++read;
  }
  ASSERT_EQ(pclose(reference), 0) << "python3 and its gbk and gb18030 codecs are needed";
  EXPECT_EQ(written, 0x110000u - 0x800u);
  EXPECT_GT(read, written + 0x7E * 0xF6);
}

// GB18030 itself differs from the program's GBK in the euro sign alone: A2 E3 where CP936 has 0x80.
TEST(Codec, Gb18030DiffersInTheEuroSignAlone) {
  std::string out;
  EXPECT_TRUE(append_gb18030(0x20AC, out));
  EXPECT_EQ(out, "\xA2\xE3");
  EXPECT_EQ(decode_gb18030("\x80").length, 0u);
  EXPECT_EQ(decode_gb18030("\xA2\xE3").code, 0x20ACu);
  EXPECT_EQ(decode_gbk("\xA2\xE3").code, 0x20ACu);
  for (char32_t code : {0x80u, 0x303Eu, 0x4E00u, 0xE5E5u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string gbk, gb18030;
    ASSERT_TRUE(append_gbk(code, gbk) && append_gb18030(code, gb18030)) << unsigned(code);
    EXPECT_EQ(gbk, gb18030) << unsigned(code);
  }
  EXPECT_FALSE(append_gbk(0xD800, out));
  EXPECT_FALSE(append_gb18030(0x110000, out));
}

TEST(Codec, ValidTextIsWholeCharacters) {
  for (const char* good : {"", "abc", "\xD5\xC5\xC8\xFD", "\x80", "\x81\x30\x81\x30", "\x81\x40", "\xA9\x89",
                           "\x90\x30\x81\x30", "\xE3\x32\x9A\x35"})
    EXPECT_TRUE(valid_gbk(good)) << hex(good);
  for (const char* bad : {"\x81", "\xD5\xC5\xD5", "\xFF", "\x81\x30\x81", "\x81\x7F", "\x81\x30\x20\x30",
                          "\x84\x31\xA5\x30", "\xE3\x32\x9A\x36", "\xFE\x39\xFE\x39"})
    EXPECT_FALSE(valid_gbk(bad)) << hex(bad);
  for (const char* good : {"", "abc", "\xE5\xBC\xA0", "\xC2\x80", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"})
    EXPECT_TRUE(valid_utf8(good)) << hex(good);
  for (const char* bad : {"\xC0\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF",
                          "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80", "\xE5\xBC", "\xFF"})
    EXPECT_FALSE(valid_utf8(bad)) << hex(bad);
}

// Every code point goes to UTF-8 and back, and what the decoder reads is what the encoder wrote.
TEST(Codec, Utf8RoundTripsEveryCodePoint) {
  std::string out;
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    out.clear();
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    ASSERT_EQ(append_utf8(code, out), !surrogate) << unsigned(code);
    if (surrogate) continue;
    Decoded one = decode_utf8(out);
    ASSERT_EQ(one.code, code) << unsigned(code);
    ASSERT_EQ(one.length, out.size());
  }
}

// A character cut short by the end is told apart from bytes that start none.
TEST(Codec, TellsACharacterCutShortFromNone) {
  struct Case {
    std::string_view bytes;
    size_t gbk, utf8;  // the lengths read
  } cases[] = {
      {"\x81", 2, 0},     {"\x81\x30", 4, 0}, {"\x81\x30\x81", 4, 0}, {"\x81\x30\x30", 0, 0}, {"\xE5", 2, 3},
      {"\xE5\xBC", 2, 3}, {"\xF0\x90", 2, 4}, {"\xE0\x80", 2, 0},     {"\xFF", 0, 0},         {"\x80", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_gbk(c.bytes).length, c.gbk) << hex(c.bytes);
    EXPECT_EQ(decode_utf8(c.bytes).length, c.utf8) << hex(c.bytes);
  }
}

// UTF-16 bytes in either order: surrogate pairs joined, and each unit that is no character one 0xFF byte,
// which no UTF-8 reading takes for a character.
TEST(Codec, Utf16BytesBecomeUtf8) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view little_endian, utf8;
  } cases[] = {
      {"A\0"sv, "A"},
      {"\0\0"sv, "\0"sv},
      {"\xAC\x20"sv, "\xE2\x82\xAC"},              // the euro sign
      {"\x40\xD8\x00\xDC"sv, "\xF0\xA0\x80\x80"},  // U+20000, a pair
      {"\x40\xD8"sv, "\xFF"},                      // a high surrogate at the end
      {"\x40\xD8\x41\0"sv,
       "\xFF"
       "A"},                                                   // ... before a character
      {"\x00\xDC\x40\xD8\x00\xDC"sv, "\xFF\xF0\xA0\x80\x80"},  // a lone low one, then a pair
      {"A\0B"sv, "A\xFF"},                                     // a last byte without its pair
  };
  for (const Case& c : cases) {
    std::string big_endian(c.little_endian);
    for (size_t i = 0; i + 1 < big_endian.size(); i += 2) std::swap(big_endian[i], big_endian[i + 1]);
    std::string little, big;
    utf16_bytes_to_utf8(c.little_endian, false, little);
    utf16_bytes_to_utf8(big_endian, true, big);
    EXPECT_EQ(little, c.utf8) << hex(c.little_endian);
    EXPECT_EQ(big, c.utf8) << hex(c.little_endian);
  }
}

TEST(GbkText, IsWholeCharactersInForm) {
  for (const char* good : {"", "abc", "张三", "\x80", "\x81\x30\x81\x30", "\x81\x40"})
    EXPECT_TRUE(valid_gbk(good));
  for (const char* bad : {"\x81", "张\xD5", "\xFF", "\x81\x30\x81", "\x81\x7F", "\x81\x30\x20\x30"})
    EXPECT_FALSE(valid_gbk(bad));
}

}  // namespace
