#include "text/codec.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text/characters.h"

namespace {

constexpr char32_t kEuro = 0x20AC;
constexpr unsigned char kCp936Euro = 0x80;
constexpr char kGb18030Euro[] = "\xA2\xE3";

bool in(unsigned char c, unsigned char first, unsigned char last) { return c >= first && c <= last; }
bool is_surrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// The code point of every two-byte sequence, lead 81-FE and trail 40-FE; 0 where there is none.
constexpr uint16_t kTwoByte[0x7E][0xBF] = {
#include "text/gbk_two_byte.inc"
};

// GB18030's four-byte sequences: an index from the four bytes, runs of consecutive code points for the
// BMP, plain arithmetic for the planes above it.
struct Run {
  uint32_t index;
  char32_t code;
};
constexpr Run kRuns[] = {
#include "text/gb18030_ranges.inc"
};
constexpr uint32_t kBmpIndexes = 39420, kPlaneIndex = 189000, kPlaneCodes = 0x100000;

char32_t two_byte_code(unsigned char lead, unsigned char trail) {
  return in(trail, 0x40, 0xFE) ? kTwoByte[lead - 0x81][trail - 0x40] : 0;
}

// The code point of the four bytes at p (lead and third byte 81-FE, the others digits), or 0.
char32_t four_byte_code(const unsigned char* p) {
  uint32_t index = (((p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 + (p[3] - 0x30);
  if (index >= kPlaneIndex) return index - kPlaneIndex < kPlaneCodes ? 0x10000 + index - kPlaneIndex : 0;
  if (index >= kBmpIndexes) return 0;
  const Run* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), index,
                                    [](uint32_t i, const Run& r) { return i < r.index; }) -
                   1;
  return run->code + (index - run->index);
}

// Whether byte `i` of a four-byte sequence is in its form: a digit second and fourth, a lead byte third.
bool fits_four(size_t i, unsigned char c) { return i % 2 == 1 ? in(c, 0x30, 0x39) : in(c, 0x81, 0xFE); }

// The two-byte sequence of each code point of the BMP that has one, lead << 8 | trail; made from the
// decoding table on the first use, which only text converted into GBK or out to GB18030 needs.
struct TwoByteSequences {
  uint16_t of[0x10000] = {};
  TwoByteSequences() {
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
        if (char32_t code = kTwoByte[lead - 0x81][trail - 0x40]) of[code] = uint16_t(lead << 8 | trail);
  }
};

uint16_t two_byte_sequence(char32_t code) {
  static const TwoByteSequences sequences;
  return code < 0x10000 ? sequences.of[code] : 0;
}

// The four-byte sequence of a code point (from U+0080 on) that has no two-byte one.
void append_four(char32_t code, std::string& out) {
  uint32_t index;
  if (code >= 0x10000) {
    index = kPlaneIndex + (code - 0x10000);
  } else {
    const Run* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), code,
                                      [](char32_t c, const Run& r) { return c < r.code; }) -
                     1;
    index = run->index + (code - run->code);
  }
  char bytes[4];
  bytes[3] = char(0x30 + index % 10);
  index /= 10;
  bytes[2] = char(0x81 + index % 126);
  index /= 126;
  bytes[1] = char(0x30 + index % 10);
  bytes[0] = char(0x81 + index / 10);
  out.append(bytes, 4);
}

// GB18030's own bytes for a code point; every one but the surrogates has some.
bool append_standard(char32_t code, std::string& out) {
  if (is_surrogate(code) || code > 0x10FFFF) return false;
  if (code < 0x80) {
    out += char(code);
  } else if (uint16_t pair = two_byte_sequence(code)) {
    out += char(pair >> 8);
    out += char(pair & 0xFF);
  } else {
    append_four(code, out);
  }
  return true;
}

}  // namespace

Decoded decode_gb18030(std::string_view bytes) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  if (p[0] < 0x80) return {p[0], 1};
  size_t length = gbk_char_length(p, n);
  if (length == 1) return {};  // 0x80 and 0xFF start no character
  if (length == 2) {
    if (n < 2) return {0, 2};
    char32_t code = two_byte_code(p[0], p[1]);
    return code ? Decoded{code, 2} : Decoded{};
  }
  for (size_t i = 1; i < std::min(n, length); ++i)
    if (!fits_four(i, p[i])) return {};
  if (n < length) return {0, length};
  char32_t code = four_byte_code(p);
  return code ? Decoded{code, 4} : Decoded{};
}

Decoded decode_gbk(std::string_view bytes) {
  if (static_cast<unsigned char>(bytes[0]) == kCp936Euro) return {kEuro, 1};
  return decode_gb18030(bytes);
}

Decoded decode_utf8(std::string_view bytes) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t length = utf8_length(p[0]);
  if (length == 0) return {};
  if (length == 1) return {p[0], 1};
  unsigned char second_first = 0x80, second_last = 0xBF;
  if (p[0] == 0xE0) second_first = 0xA0;  // no overlong form
  if (p[0] == 0xED) second_last = 0x9F;   // no surrogate
  if (p[0] == 0xF0) second_first = 0x90;  // no overlong form
  if (p[0] == 0xF4) second_last = 0x8F;   // nothing beyond U+10FFFF
  char32_t code = p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i == n) return {0, length};
    if (!(i == 1 ? in(p[i], second_first, second_last) : in(p[i], 0x80, 0xBF))) return {};
    code = code << 6 | (p[i] & 0x3F);
  }
  return {code, length};
}

bool append_gbk(char32_t code, std::string& out) {
  if (code == kEuro) {
    out += char(kCp936Euro);
    return true;
  }
  return append_standard(code, out);
}

bool append_gb18030(char32_t code, std::string& out) {
  if (code == kEuro) {
    out += kGb18030Euro;
    return true;
  }
  return append_standard(code, out);
}

namespace {

// The UTF-8 of a code point that has one, appended at once: the screens are converted a character at a
// time, and this is most of their cost.
inline void put_utf8(char32_t code, std::string& out) {
  char bytes[4];
  size_t n;
  if (code < 0x80) {
    bytes[0] = char(code);
    n = 1;
  } else if (code < 0x800) {
    bytes[0] = char(0xC0 | code >> 6);
    bytes[1] = char(0x80 | (code & 0x3F));
    n = 2;
  } else if (code < 0x10000) {
    bytes[0] = char(0xE0 | code >> 12);
    bytes[1] = char(0x80 | (code >> 6 & 0x3F));
    bytes[2] = char(0x80 | (code & 0x3F));
    n = 3;
  } else {
    bytes[0] = char(0xF0 | code >> 18);
    bytes[1] = char(0x80 | (code >> 12 & 0x3F));
    bytes[2] = char(0x80 | (code >> 6 & 0x3F));
    bytes[3] = char(0x80 | (code & 0x3F));
    n = 4;
  }
  out.append(bytes, n);
}

}  // namespace

bool append_utf8(char32_t code, std::string& out) {
  if (is_surrogate(code) || code > 0x10FFFF) return false;
  put_utf8(code, out);
  return true;
}

namespace {

template <Decoded (*decode)(std::string_view)>
bool valid(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    Decoded one = decode(text.substr(at));
    if (one.length == 0 || one.length > text.size() - at) return false;
    at += one.length;
  }
  return true;
}

}  // namespace

bool valid_gbk(std::string_view text) { return valid<decode_gbk>(text); }
bool valid_utf8(std::string_view text) { return valid<decode_utf8>(text); }

namespace {

// from_gbk with the encoder known, so that the common case of a two-byte character takes no call.
template <class Encode>
void convert_gbk(std::string_view gbk, Encode encode, std::string& out) {
  auto p = reinterpret_cast<const unsigned char*>(gbk.data());
  size_t n = gbk.size();
  for (size_t at = 0; at < n;) {
    size_t ascii = at;
    while (ascii < n && p[ascii] < 0x80) ++ascii;
    out.append(gbk.data() + at, ascii - at);
    if ((at = ascii) == n) break;
    Decoded one;
    if (at + 1 < n && p[at] >= 0x81 && p[at] <= 0xFE && p[at + 1] >= 0x40)
      one = {two_byte_code(p[at], p[at + 1]), 2};
    else
      one = decode_gbk(gbk.substr(at));
    if (one.length == 0 || one.code == 0 || one.length > n - at) {
      out += '?';
      one.length = 1;
    } else {
      encode(one.code, out);
    }
    at += one.length;
  }
}

}  // namespace

void from_gbk(std::string_view gbk, Encoder encode, std::string& out) { convert_gbk(gbk, encode, out); }

void gbk_to_utf8(std::string_view gbk, std::string& out) { convert_gbk(gbk, put_utf8, out); }

size_t to_gbk(std::string_view text, Decoder decode, bool final, std::string& out,
              std::vector<size_t>* replaced, bool keep_zeros) {
  size_t at = 0;
  while (at < text.size()) {
    Decoded one = decode(text.substr(at));
    bool cut_short = one.length > text.size() - at;
    if (cut_short && !final) break;  // the rest is still to come
    if (one.length == 0 || cut_short || (one.code == 0 && !keep_zeros)) {
      if (replaced) replaced->push_back(out.size());
      out += '?';
      one.length = 1;
    } else {
      append_gbk(one.code, out);
    }
    at += one.length;
  }
  return at;
}

namespace {

template <class Unit>
void append_utf16(char32_t code, std::basic_string<Unit>& out) {
  if (code < 0x10000) {
    out += Unit(code);
    return;
  }
  out += Unit(0xD800 + ((code - 0x10000) >> 10));
  out += Unit(0xDC00 + ((code - 0x10000) & 0x3FF));
}

}  // namespace

void utf16_bytes_to_utf8(std::string_view bytes, bool big_endian, std::string& out) {
  constexpr char kNoCharacter = '\xFF';
  auto unit = [&](size_t at) {
    auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? char32_t(first << 8 | second) : char32_t(second << 8 | first);
  };
  size_t at = 0;
  for (; bytes.size() - at >= 2; at += 2) {
    char32_t code = unit(at);
    if (code >= 0xD800 && code <= 0xDBFF && bytes.size() - at >= 4) {
      char32_t low = unit(at + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    if (is_surrogate(code))
      out += kNoCharacter;
    else
      put_utf8(code, out);
  }
  if (at < bytes.size()) out += kNoCharacter;
}

template <class Unit>
void gbk_to_utf16(std::string_view gbk, std::basic_string<Unit>& out) {
  for (size_t at = 0; at < gbk.size();) {
    Decoded one = decode_gbk(gbk.substr(at));
    if (one.length == 0 || one.length > gbk.size() - at) one = {'?', 1};
    append_utf16(one.code, out);
    at += one.length;
  }
}

template <class Unit>
void utf16_to_gbk(std::basic_string_view<Unit> utf16, std::string& out) {
  auto high = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  auto low = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  for (size_t at = 0; at < utf16.size(); ++at) {
    char32_t code = char32_t(utf16[at]) & 0xFFFF;
    if (high(code) && at + 1 < utf16.size() && low(char32_t(utf16[at + 1]) & 0xFFFF))
      code = 0x10000 + ((code - 0xD800) << 10) + ((char32_t(utf16[++at]) & 0xFFFF) - 0xDC00);
    if (!append_gbk(code, out)) out += '?';  // a lone surrogate
  }
}

template <class Unit>
void utf8_to_utf16(std::string_view utf8, std::basic_string<Unit>& out) {
  for (size_t at = 0; at < utf8.size();) {
    Decoded one = decode_utf8(utf8.substr(at));
    if (one.length == 0 || one.length > utf8.size() - at) one = {0xFFFD, 1};
    append_utf16(one.code, out);
    at += one.length;
  }
}

template void gbk_to_utf16(std::string_view, std::u16string&);
template void gbk_to_utf16(std::string_view, std::wstring&);
template void utf16_to_gbk(std::u16string_view, std::string&);
template void utf16_to_gbk(std::wstring_view, std::string&);
template void utf8_to_utf16(std::string_view, std::u16string&);
template void utf8_to_utf16(std::string_view, std::wstring&);
