#include "text/utf8_or_gbk.h"

#include "text/codec.h"

namespace {

bool in(unsigned char c, unsigned char first, unsigned char last) { return c >= first && c <= last; }

// The characters outside ASCII that registers hold: Chinese characters of every block, their punctuation
// and full-width forms, the middle dot of transcribed names, and the symbols that GB2312 has (the euro
// sign among them). The two-byte range U+0080-U+07FF, where GBK text that happens to be valid UTF-8 lands
// most of the time, is left out but for the middle dot.
bool is_register_character(char32_t c) {
  struct Range {
    char32_t first, last;
  };
  constexpr Range kRanges[] = {
      {0x00B7, 0x00B7}, {0x2000, 0x206F}, {0x20A0, 0x20CF},   {0x2100, 0x218F}, {0x2460, 0x24FF},
      {0x2500, 0x257F}, {0x3000, 0x303F}, {0x3400, 0x4DBF},   {0x4E00, 0x9FFF}, {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F}, {0xFF00, 0xFFEF}, {0x20000, 0x3FFFF},
  };
  for (const Range& range : kRanges)
    if (c >= range.first && c <= range.last) return true;
  return false;
}

// Valid UTF-8 with at least one character beyond ASCII, each of them a register's character; no zero byte,
// which no text holds.
bool is_register_utf8(const unsigned char* p, size_t n, bool whole) {
  bool beyond_ascii = false;
  for (size_t at = 0; at < n;) {
    while (at < n && p[at] > 0 && p[at] < 0x80) ++at;
    if (at == n) break;
    if (p[at] == 0) return false;
    Decoded one = decode_utf8({reinterpret_cast<const char*>(p + at), n - at});
    if (one.length == 0) return false;
    if (at + one.length > n) return !whole && beyond_ascii;
    if (one.length > 1) {
      if (!is_register_character(one.code)) return false;
      beyond_ascii = true;
    }
    at += one.length;
  }
  return beyond_ascii;
}

// Every character beyond ASCII is one of GB2312's: symbols in rows A1-A9, Chinese characters in rows
// B0-F7, each with a second byte A1-FE. A character cut short at the end of a text's start counts as one.
bool is_gb2312_text(const unsigned char* p, size_t n, bool whole) {
  for (size_t at = 0; at < n;) {
    unsigned char c = p[at];
    if (c < 0x80) {
      ++at;
      continue;
    }
    if (!in(c, 0xA1, 0xA9) && !in(c, 0xB0, 0xF7)) return false;
    if (at + 1 == n) return !whole;
    if (!in(p[at + 1], 0xA1, 0xFE)) return false;
    at += 2;
  }
  return true;
}

}  // namespace

size_t utf8_bom_length(std::string_view text) { return text.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0; }

Utf16Mark utf16_mark(std::string_view text) {
  if (text.starts_with("\xFF\xFE")) return Utf16Mark::little_endian;
  if (text.starts_with("\xFE\xFF")) return Utf16Mark::big_endian;
  return Utf16Mark::none;
}

bool reads_as_utf8(std::string_view text, bool whole) {
  if (utf8_bom_length(text)) return true;
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  // The first check ends at the first character that is no register's UTF-8, which in a GBK text is
  // nearly always its first character beyond ASCII: a GBK file costs next to nothing.
  return is_register_utf8(p, text.size(), whole) && !is_gb2312_text(p, text.size(), whole);
}
