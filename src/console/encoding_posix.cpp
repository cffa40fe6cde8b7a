#include "console/encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "text/characters.h"

namespace {

bool utf8_terminal = false;

// In ASCII, since no conversion is there to show Chinese right.
constexpr char kMissing[] = "qingtong: this system has no conversion from %s to %s (iconv); cannot go on\n";

// Without its conversions the program could show nothing but '?': it says why and ends. The first one is
// opened for the first screen, before anything can have changed.
[[noreturn]] void missing(const char* from, const char* to) {
  std::fprintf(stderr, kMissing, from, to);
  std::exit(1);
}

// A conversion, opened on its first use: opening one loads its module, and most runs need only one or two.
class Converter {
 public:
  constexpr Converter(const char* to, const char* from) : to_(to), from_(from) {}
  iconv_t get() {
    if (!opened_) cd_ = iconv_open(to_, from_);
    opened_ = true;
    if (cd_ == iconv_t(-1)) missing(from_, to_);
    return cd_;
  }

 private:
  const char* to_;
  const char* from_;
  bool opened_ = false;
  iconv_t cd_{};
};
Converter cp936_to_utf8{"UTF-8", "CP936"}, gb18030_to_utf8{"UTF-8", "GB18030"};
Converter utf8_to_cp936{"CP936", "UTF-8"}, utf8_to_gb18030{"GB18030", "UTF-8"};

// Converts the one character of `size` bytes at `from` into `to` (8 bytes); returns the converted length,
// or 0 when `cd` has no such character.
size_t convert_one(Converter& converter, const char* from, size_t size, char* to) {
  iconv_t cd = converter.get();
  char* in = const_cast<char*>(from);
  char* out = to;
  size_t in_left = size, out_left = 8;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &in_left, &out, &out_left) == size_t(-1) || in_left != 0) return 0;
  return out - to;
}

// The GBK decoder for a character of `length` bytes: CP936 for one and two bytes, GB18030 for four.
Converter& gbk_decoder(size_t length) { return length == 4 ? gb18030_to_utf8 : cp936_to_utf8; }

// Appends the UTF-8 of the longest prefix of `size` GBK bytes that CP936 converts whole, in one conversion,
// and returns its length. CP936 takes every character of one or two bytes that the character-by-character
// conversion takes, with the same lengths, so only what it stops at needs a closer look.
size_t convert_run(const char* gbk, size_t size, std::string& out) {
  iconv_t cd = cp936_to_utf8.get();
  char* in = const_cast<char*>(gbk);
  size_t in_left = size;
  char chunk[4096];
  for (;;) {
    char* to = chunk;
    size_t out_left = sizeof chunk;
    size_t done = iconv(cd, &in, &in_left, &to, &out_left);
    out.append(chunk, to - chunk);
    if (done != size_t(-1) || errno != E2BIG) break;
  }
  return size - in_left;
}

// The end of the characters from `at` on that begin with a byte from 0x80 on; ASCII passes as it is.
size_t end_of_non_ascii(const unsigned char* bytes, size_t at, size_t size) {
  while (at < size && bytes[at] >= 0x80) at += std::min(gbk_char_length(bytes + at, size - at), size - at);
  return at;
}

// Appends bytes in UTF-8 (`utf8`) or GBK as GBK text; see from_terminal.
size_t to_gbk(const char* typed, size_t size, bool final, bool utf8, std::string& out) {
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
    size_t length = utf8 ? utf8_length(c) : gbk_char_length(bytes + at, size - at);
    if (length > size - at && !final) break;  // the rest of the character is still to come
    bool valid = false;
    if (length != 0 && length <= size - at) {
      if (!utf8) {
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

}  // namespace

bool terminal_is_utf8() { return utf8_terminal; }

void init_encoding() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8_terminal = true;
  for (const char* gbk : {"GBK", "GB2312", "GB18030", "CP936"})
    if (strcasecmp(codeset, gbk) == 0) utf8_terminal = false;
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
    size_t ascii = at;
    while (ascii < size && bytes[ascii] < 0x80) ++ascii;
    out.append(gbk + at, ascii - at);
    size_t end = end_of_non_ascii(bytes, ascii, size);
    at = ascii + convert_run(gbk + ascii, end - ascii, out);
    if (at == end) continue;
    // A sequence that CP936 has no character for: a four-byte GB18030 one, or no character at all.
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
  return to_gbk(typed, size, final, utf8_terminal, out);
}

size_t from_utf8(const char* utf8, size_t size, bool final, std::string& out) {
  return to_gbk(utf8, size, final, true, out);
}
