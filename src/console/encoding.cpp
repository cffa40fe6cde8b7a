#include "console/encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <strings.h>
#include <clocale>

#include "store/scan.h"

namespace {

bool utf8_terminal = false;
iconv_t cp936_to_utf8, gb18030_to_utf8, utf8_to_cp936, utf8_to_gb18030;

// Converts the one character of `size` bytes at `from` into `to` (8 bytes); returns the converted length,
// or 0 when `cd` has no such character.
size_t convert_one(iconv_t cd, const char* from, size_t size, char* to) {
  char* in = const_cast<char*>(from);
  char* out = to;
  size_t in_left = size, out_left = 8;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &in_left, &out, &out_left) == size_t(-1) || in_left != 0) return 0;
  return out - to;
}

// The GBK decoder for a character of `length` bytes: CP936 for one and two bytes, GB18030 for four.
iconv_t gbk_decoder(size_t length) { return length == 4 ? gb18030_to_utf8 : cp936_to_utf8; }

}  // namespace

size_t utf8_length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

bool terminal_is_utf8() { return utf8_terminal; }

void init_encoding() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8_terminal = true;
  for (const char* gbk : {"GBK", "GB2312", "GB18030", "CP936"})
    if (strcasecmp(codeset, gbk) == 0) utf8_terminal = false;
  cp936_to_utf8 = iconv_open("UTF-8", "CP936");
  gb18030_to_utf8 = iconv_open("UTF-8", "GB18030");
  utf8_to_cp936 = iconv_open("CP936", "UTF-8");
  utf8_to_gb18030 = iconv_open("GB18030", "UTF-8");
}

void to_terminal(const char* gbk, size_t size, std::string& out) {
  if (utf8_terminal)
    to_utf8(gbk, size, out);
  else
    out.append(gbk, size);
}

void to_utf8(const char* gbk, size_t size, std::string& out) {
  auto bytes = reinterpret_cast<const unsigned char*>(gbk);
  char utf8[8];
  for (size_t at = 0; at < size;) {
    if (bytes[at] < 0x80) {
      out += gbk[at++];
      continue;
    }
    size_t length = gbk_char_length(bytes + at, size - at);
    size_t converted = length <= size - at ? convert_one(gbk_decoder(length), gbk + at, length, utf8) : 0;
    if (converted == 0) {
      out += '?';
      ++at;
      continue;
    }
    out.append(utf8, converted);
    at += length;
  }
}

size_t from_terminal(const char* typed, size_t size, bool final, std::string& out) {
  auto bytes = reinterpret_cast<const unsigned char*>(typed);
  char scratch[8];
  size_t at = 0;
  while (at < size) {
    unsigned char c = bytes[at];
    if (c < 0x80) {
      out += c == 0 ? '?' : typed[at];
      ++at;
      continue;
    }
    size_t length = utf8_terminal ? utf8_length(c) : gbk_char_length(bytes + at, size - at);
    if (length > size - at && !final) break;  // the rest of the character is still to come
    bool valid = false;
    if (length != 0 && length <= size - at) {
      if (!utf8_terminal) {
        valid = convert_one(gbk_decoder(length), typed + at, length, scratch) != 0;
        if (valid) out.append(typed + at, length);
      } else if (size_t n = convert_one(utf8_to_cp936, typed + at, length, scratch)) {
        valid = true;
        out.append(scratch, n);
      } else if (size_t m = convert_one(utf8_to_gb18030, typed + at, length, scratch)) {
        valid = true;
        out.append(scratch, m);
      }
    }
    if (!valid) {
      out += '?';
      length = 1;
    }
    at += length;
  }
  return at;
}
