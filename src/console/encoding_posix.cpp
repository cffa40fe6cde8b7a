#include "console/encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <strings.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "text/characters.h"

namespace {

// What the terminal takes: GBK bytes as they are (GBK, GB2312, CP936), GB18030, which gives a few
// characters other bytes than CP936 (the euro sign), or UTF-8.
enum class Encoding { gbk, gb18030, utf8 };
Encoding terminal = Encoding::utf8;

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
    // iconv_open tells its failure by the pointer made of -1.
    if (cd_ == iconv_t(-1)) missing(from_, to_);  // NOLINT(performance-no-int-to-ptr)
    return cd_;
  }

 private:
  const char* to_;
  const char* from_;
  bool opened_ = false;
  iconv_t cd_{};
};
Converter gb18030_to_utf8{"UTF-8", "GB18030"};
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

#include "cp936_table.inc"

// The code point of the CP936 character of `length` (1 or 2) bytes at `p`, from 0x80 on; 0 when there is
// none. A table made from the C library's own CP936 at build time: the screens are converted without
// loading a conversion module, exactly as iconv converts them.
uint16_t cp936_code(const unsigned char* p, size_t length) {
  if (length == 1) return kCp936Single[p[0] - 0x80];
  if (p[0] < 0x81 || p[0] > 0xFE || p[1] < 0x40 || p[1] > 0xFE) return 0;
  return kCp936Double[p[0] - 0x81][p[1] - 0x40];
}

void append_utf8(uint16_t code, std::string& out) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// True when the GBK character of `size` bytes is one: CP936's for one and two bytes, GB18030's for four.
bool is_gbk_character(const char* gbk, size_t size) {
  char utf8[8];
  if (size <= 2) return cp936_code(reinterpret_cast<const unsigned char*>(gbk), size) != 0;
  return convert_one(gb18030_to_utf8, gbk, size, utf8) != 0;
}

// Appends the conversion of the longest prefix of `size` bytes that `converter` converts whole, in one
// conversion, and returns its length.
size_t convert_run(Converter& converter, const char* from, size_t size, std::string& out) {
  iconv_t cd = converter.get();
  char* in = const_cast<char*>(from);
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

// Appends the GBK form of one UTF-8 character: its CP936 bytes, or GB18030's for what CP936 lacks. False
// when it is no character.
bool append_gbk(const char* utf8, size_t size, std::string& out) {
  char gbk[8];
  size_t n = convert_one(utf8_to_cp936, utf8, size, gbk);
  if (n == 0) n = convert_one(utf8_to_gb18030, utf8, size, gbk);
  out.append(gbk, n);
  return n != 0;
}

// Appends one character of `size` bytes in `from` as GBK; false when it is no character there.
bool append_as_gbk(Encoding from, const char* typed, size_t size, std::string& out) {
  char utf8[8];
  switch (from) {
    case Encoding::gbk:
      if (!is_gbk_character(typed, size)) return false;
      out.append(typed, size);
      return true;
    case Encoding::gb18030: {
      size_t n = convert_one(gb18030_to_utf8, typed, size, utf8);
      return n != 0 && append_gbk(utf8, n, out);
    }
    case Encoding::utf8: return append_gbk(typed, size, out);
  }
  return false;
}

// True when the `size` bytes at `p`, a character cut short in `from`, can still be its beginning: a line
// break, or any other byte that no character goes on with, ends it.
bool may_go_on(Encoding from, const unsigned char* p, size_t size) {
  for (size_t i = 1; i < size; ++i) {
    unsigned char c = p[i];
    bool goes_on = from == Encoding::utf8 ? c >= 0x80 && c <= 0xbf
                   : i == 1               ? c >= '0' && c <= '9'  // only a four-byte one is cut short here
                                          : c >= 0x81 && c <= 0xfe;
    if (!goes_on) return false;
  }
  return true;
}

// The locale name that LC_CTYPE takes from the environment, as setlocale looks it up.
const char* ctype_locale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "";
}

// True for a locale whose codeset is no GBK one, whether or not it is installed: the plain C locale, and
// a name that says UTF-8. Any other name is looked up.
bool surely_not_gbk(const char* locale) {
  std::string_view name = locale;
  if (name.empty() || name == "C" || name == "POSIX") return true;
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset(name.substr(dot + 1, name.find('@') - dot - 1));
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

}  // namespace

bool terminal_is_utf8() { return terminal == Encoding::utf8; }

void init_encoding() {
  terminal = Encoding::utf8;
  if (surely_not_gbk(ctype_locale())) return;  // what setlocale would find, without its cost
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  for (const char* gbk : {"GBK", "GB2312", "CP936"})
    if (strcasecmp(codeset, gbk) == 0) terminal = Encoding::gbk;
  if (strcasecmp(codeset, "GB18030") == 0) terminal = Encoding::gb18030;
}

void to_terminal(const char* gbk, size_t size, std::string& out) {
  switch (terminal) {
    case Encoding::gbk: out.append(gbk, size); return;
    case Encoding::gb18030: {
      static std::string utf8 = [] {
        std::string scratch;
        scratch.reserve(16384);
        return scratch;
      }();
      utf8.clear();
      to_utf8(gbk, size, utf8);
      convert_run(utf8_to_gb18030, utf8.data(), utf8.size(), out);  // GB18030 has every character
      return;
    }
    case Encoding::utf8: to_utf8(gbk, size, out); return;
  }
}

void to_utf8(const char* gbk, size_t size, std::string& out) {
  auto bytes = reinterpret_cast<const unsigned char*>(gbk);
  char utf8[8];
  for (size_t at = 0; at < size;) {
    size_t ascii = at;
    while (ascii < size && bytes[ascii] < 0x80) ++ascii;
    out.append(gbk + at, ascii - at);
    if ((at = ascii) == size) break;
    // One character: CP936's of one or two bytes, a four-byte GB18030 one, or a byte that starts none.
    size_t length = gbk_char_length(bytes + at, size - at);
    uint16_t code = length <= 2 && length <= size - at ? cp936_code(bytes + at, length) : 0;
    size_t converted = code == 0 && length == 4 && length <= size - at
                           ? convert_one(gb18030_to_utf8, gbk + at, length, utf8)
                           : 0;
    if (code != 0) {
      append_utf8(code, out);
    } else if (converted != 0) {
      out.append(utf8, converted);
    } else {
      out += '?';
      length = 1;
    }
    at += length;
  }
}

namespace {

// Appends bytes in `from` as GBK text; see from_terminal.
size_t as_gbk(Encoding from, const char* typed, size_t size, bool final, std::string& out,
              std::vector<size_t>* replaced) {
  auto bytes = reinterpret_cast<const unsigned char*>(typed);
  size_t at = 0;
  while (at < size) {
    unsigned char c = bytes[at];
    size_t length = c < 0x80                 ? 1
                    : from == Encoding::utf8 ? utf8_length(c)
                                             : gbk_char_length(bytes + at, size - at);
    bool cut_short = length > size - at;
    if (cut_short && !final && may_go_on(from, bytes + at, size - at)) break;  // the rest is still to come
    bool valid =
        c < 0x80 ? c != 0 : length != 0 && !cut_short && append_as_gbk(from, typed + at, length, out);
    if (c < 0x80 && valid) out += typed[at];
    if (!valid) {
      if (replaced) replaced->push_back(out.size());
      out += '?';
      length = 1;
    }
    at += length;
  }
  return at;
}

}  // namespace

size_t from_terminal(const char* typed, size_t size, bool final, std::string& out,
                     std::vector<size_t>* replaced) {
  return as_gbk(terminal, typed, size, final, out, replaced);
}

size_t from_utf8(const char* utf8, size_t size, bool final, std::string& out) {
  return as_gbk(Encoding::utf8, utf8, size, final, out, nullptr);
}
