#include "text/utf8_or_gbk.h"

namespace {

bool in(unsigned char c, unsigned char first, unsigned char last) { return c >= first && c <= last; }

// The code point of the strict UTF-8 sequence at p (n > 0 bytes left) and its length; 0 when the bytes
// start no sequence or one that is malformed, overlong, a surrogate or beyond U+10FFFF. A sequence cut
// short by the end returns its length, which exceeds n.
size_t decode_utf8(const unsigned char* p, size_t n, char32_t& code) {
  unsigned char c = p[0];
  size_t length;
  unsigned char second_first = 0x80, second_last = 0xBF;
  if (c < 0x80) {
    code = c;
    return 1;
  } else if (in(c, 0xC2, 0xDF)) {
    length = 2;
    code = c & 0x1F;
  } else if (in(c, 0xE0, 0xEF)) {
    length = 3;
    code = c & 0x0F;
    if (c == 0xE0) second_first = 0xA0;
    if (c == 0xED) second_last = 0x9F;
  } else if (in(c, 0xF0, 0xF4)) {
    length = 4;
    code = c & 0x07;
    if (c == 0xF0) second_first = 0x90;
    if (c == 0xF4) second_last = 0x8F;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == n) return length;
    bool fits = i == 1 ? in(p[i], second_first, second_last) : in(p[i], 0x80, 0xBF);
    if (!fits) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  return length;
}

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
    char32_t code;
    size_t length = decode_utf8(p + at, n - at, code);
    if (length == 0) return false;
    if (at + length > n) return !whole && beyond_ascii;
    if (length > 1) {
      if (!is_register_character(code)) return false;
      beyond_ascii = true;
    }
    at += length;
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

bool reads_as_utf8(std::string_view text, bool whole) {
  if (utf8_bom_length(text)) return true;
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  // The first check ends at the first character that is no register's UTF-8, which in a GBK text is
  // nearly always its first character beyond ASCII: a GBK file costs next to nothing.
  return is_register_utf8(p, text.size(), whole) && !is_gb2312_text(p, text.size(), whole);
}

bool is_gbk_text(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  auto lead = [](unsigned char c) { return in(c, 0x81, 0xFE); };
  for (size_t at = 0; at < n;) {
    size_t length = 0;
    if (p[at] <= 0x80) {  // ASCII, and the euro sign of CP936
      length = 1;
    } else if (lead(p[at]) && at + 1 < n) {
      unsigned char second = p[at + 1];
      if (in(second, 0x40, 0xFE) && second != 0x7F) length = 2;
      if (in(second, 0x30, 0x39) && at + 3 < n && lead(p[at + 2]) && in(p[at + 3], 0x30, 0x39)) length = 4;
    }
    if (length == 0) return false;
    at += length;
  }
  return true;
}
