#include <windows.h>

#include <algorithm>

#include "console/encoding.h"
#include "console/wide.h"
#include "text/characters.h"

namespace {

constexpr UINT kCp936 = 936;  // every character of one or two bytes

// GB18030's four-byte sequences have no code page that every Windows (and Wine) has, so they are worked
// out here: an index from the four bytes, runs of consecutive code points for the BMP, plain arithmetic
// for the planes above it.
struct Run {
  unsigned index, code;
};
constexpr Run kRuns[] = {
#include "text/gb18030_ranges.inc"
};
constexpr unsigned kBmpIndexes = 39420, kPlaneIndex = 189000, kPlaneCodes = 0x100000;

// The code point of the four-byte sequence at p, or 0 when it is none.
unsigned four_to_code(const unsigned char* p) {
  if (p[0] < 0x81 || p[0] > 0xfe || p[1] < 0x30 || p[1] > 0x39 || p[2] < 0x81 || p[2] > 0xfe || p[3] < 0x30 ||
      p[3] > 0x39)
    return 0;
  unsigned index = (((p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 + (p[3] - 0x30);
  if (index >= kPlaneIndex) return index - kPlaneIndex < kPlaneCodes ? 0x10000 + index - kPlaneIndex : 0;
  if (index >= kBmpIndexes) return 0;
  const Run* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), index,
                                    [](unsigned i, const Run& r) { return i < r.index; }) -
                   1;
  return run->code + (index - run->index);
}

// The four bytes of a code point that CP936 lacks; false when GB18030 has none for it.
bool code_to_four(unsigned code, unsigned char* p) {
  unsigned index;
  if (code >= 0x10000) {
    index = kPlaneIndex + code - 0x10000;
  } else {
    size_t i = 0;
    while (i + 1 < std::size(kRuns) && kRuns[i + 1].code <= code) ++i;
    unsigned length = (i + 1 < std::size(kRuns) ? kRuns[i + 1].index : kBmpIndexes) - kRuns[i].index;
    if (code < kRuns[i].code || code >= kRuns[i].code + length) return false;
    index = kRuns[i].index + code - kRuns[i].code;
  }
  p[3] = 0x30 + index % 10;
  index /= 10;
  p[2] = 0x81 + index % 126;
  index /= 126;
  p[1] = 0x30 + index % 10;
  p[0] = 0x81 + index / 10;
  return true;
}

// The UTF-16 of the one GBK character of `length` bytes at p: how many units, 0 when it is none.
int decode_one(const char* p, size_t length, wchar_t* wide) {
  if (length != 4) return MultiByteToWideChar(kCp936, MB_ERR_INVALID_CHARS, p, int(length), wide, 2);
  unsigned code = four_to_code(reinterpret_cast<const unsigned char*>(p));
  if (code == 0) return 0;
  if (code < 0x10000) {
    wide[0] = wchar_t(code);
    return 1;
  }
  wide[0] = wchar_t(0xD800 + ((code - 0x10000) >> 10));
  wide[1] = wchar_t(0xDC00 + ((code - 0x10000) & 0x3ff));
  return 2;
}

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Appends the GBK of one character of `units` UTF-16 units; false when it has none.
bool encode_one(const wchar_t* wide, int units, std::string& out) {
  char bytes[8];
  BOOL defaulted = FALSE;
  int n = units == 1 ? WideCharToMultiByte(kCp936, WC_NO_BEST_FIT_CHARS, wide, 1, bytes, sizeof bytes,
                                           nullptr, &defaulted)
                     : 0;
  if (n > 0 && !defaulted) {
    out.append(bytes, n);
    return true;
  }
  unsigned code = units == 2 ? 0x10000 + ((wide[0] - 0xD800) << 10) + (wide[1] - 0xDC00) : wide[0];
  if (!code_to_four(code, reinterpret_cast<unsigned char*>(bytes))) return false;
  out.append(bytes, 4);
  return true;
}

}  // namespace

void gbk_to_wide(const char* gbk, size_t size, std::wstring& out) {
  auto bytes = reinterpret_cast<const unsigned char*>(gbk);
  wchar_t wide[2];
  for (size_t at = 0; at < size;) {
    if (bytes[at] < 0x80) {
      out += wchar_t(bytes[at++]);
      continue;
    }
    size_t length = gbk_char_length(bytes + at, size - at);
    int units = length <= size - at ? decode_one(gbk + at, length, wide) : 0;
    if (units == 0) {
      out += L'?';
      ++at;
      continue;
    }
    out.append(wide, units);
    at += length;
  }
}

void wide_to_gbk(const wchar_t* wide, size_t size, std::string& out) {
  for (size_t at = 0; at < size;) {
    if (wide[at] < 0x80) {
      out += char(wide[at++]);
      continue;
    }
    int units = is_high_surrogate(wide[at]) && at + 1 < size && is_low_surrogate(wide[at + 1]) ? 2 : 1;
    bool lone = units == 1 && (is_high_surrogate(wide[at]) || is_low_surrogate(wide[at]));
    if (lone || !encode_one(wide + at, units, out)) out += '?';
    at += units;
  }
}

// The console's conversion is the terminal layer's (UTF-16 there); what reaches this side is GBK.
void init_encoding() {}

bool terminal_is_utf8() { return false; }

void to_terminal(const char* gbk, size_t size, std::string& out) { out.append(gbk, size); }

void to_utf8(const char* gbk, size_t size, std::string& out) {
  std::wstring wide;
  gbk_to_wide(gbk, size, wide);
  if (wide.empty()) return;
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  size_t start = out.size();
  out.resize(start + n);
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data() + start, n, nullptr, nullptr);
}

size_t from_terminal(const char* typed, size_t size, bool final, std::string& out,
                     std::vector<size_t>* replaced) {
  auto bytes = reinterpret_cast<const unsigned char*>(typed);
  wchar_t wide[2];
  size_t at = 0;
  while (at < size) {
    size_t length = bytes[at] < 0x80 ? 1 : gbk_char_length(bytes + at, size - at);
    if (length > size - at && !final) break;  // the rest of the character is still to come
    bool valid =
        bytes[at] < 0x80 ? bytes[at] != 0 : length <= size - at && decode_one(typed + at, length, wide) > 0;
    if (valid) {
      out.append(typed + at, length);
    } else {
      if (replaced) replaced->push_back(out.size());
      out += '?';
      length = 1;
    }
    at += length;
  }
  return at;
}

size_t from_utf8(const char* utf8, size_t size, bool final, std::string& out) {
  auto bytes = reinterpret_cast<const unsigned char*>(utf8);
  wchar_t wide[2];
  size_t at = 0;
  while (at < size) {
    size_t length = utf8_length(bytes[at]);
    if (length > size - at && !final) break;  // the rest of the character is still to come
    int units = length == 0 || length > size - at || bytes[at] == 0
                    ? 0
                    : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8 + at, int(length), wide, 2);
    if (units == 0 || !encode_one(wide, units, out)) {
      out += '?';
      length = 1;
    }
    at += length;
  }
  return at;
}
