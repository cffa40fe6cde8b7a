// The program's one conversion between GBK bytes and Unicode, and its UTF-8. A sequence of bytes is read as
// CP936's character where CP936 defines one and as GB18030's otherwise (its two-byte extras, such as A2 E3
// for the euro sign and A9 89 for U+303E, and its four-byte sequences); a character is written in CP936
// where CP936 has it (the euro sign as the one byte 0x80) and in GB18030 otherwise. Every code point but
// the surrogates has GBK bytes this way. The GB18030 functions are the standard's own, for GB18030
// terminals: they differ from the rule above in the euro sign alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One character read from the start of some bytes.
struct Decoded {
  char32_t code = 0;
  // The bytes it takes; 0 when the bytes start no character; more than were given when they are the
  // beginning of one cut short (every byte given fits it so far).
  size_t length = 0;
};

// The character at the start of `bytes` (not empty), in the program's GBK, in GB18030 itself, in UTF-8.
Decoded decode_gbk(std::string_view bytes);
Decoded decode_gb18030(std::string_view bytes);
// Strict UTF-8: no overlong form, no surrogate, nothing beyond U+10FFFF.
Decoded decode_utf8(std::string_view bytes);

// Append the bytes of a character; false (nothing appended) for a surrogate or beyond U+10FFFF.
bool append_gbk(char32_t code, std::string& out);
bool append_gb18030(char32_t code, std::string& out);
bool append_utf8(char32_t code, std::string& out);

// True when `text` is characters only, whole, in the program's GBK or in UTF-8.
bool valid_gbk(std::string_view text);
bool valid_utf8(std::string_view text);

// How the characters of some bytes are read, and how a character is written.
using Decoder = Decoded (*)(std::string_view bytes);
using Encoder = bool (*)(char32_t code, std::string& out);

// Appends the characters of GBK text as `encode` writes them; each byte that starts no character (or one
// cut short by the end) is '?'.
void from_gbk(std::string_view gbk, Encoder encode, std::string& out);
void gbk_to_utf8(std::string_view gbk, std::string& out);

// Appends text that `decode` reads as GBK, each byte that starts no character and, unless `keep_zeros`, each
// zero byte (which no field can hold) as '?'; `replaced`, when given, gets the offset in `out` of each such
// '?'. Returns how many bytes were taken: a character cut short at the end is left for the next call unless
// `final`.
size_t to_gbk(std::string_view text, Decoder decode, bool final, std::string& out,
              std::vector<size_t>* replaced = nullptr, bool keep_zeros = false);
inline size_t utf8_to_gbk(std::string_view utf8, bool final, std::string& out) {
  return to_gbk(utf8, decode_utf8, final, out);
}
// UTF-8 as GBK with each zero byte kept as it is, so that a field's check refuses it; each byte that starts
// no character is '?'.
inline std::string utf8_to_gbk_keeping_zeros(std::string_view utf8) {
  std::string gbk;
  to_gbk(utf8, decode_utf8, true, gbk, nullptr, true);
  return gbk;
}
inline std::string gbk_as_utf8(std::string_view gbk) {
  std::string utf8;
  gbk_to_utf8(gbk, utf8);
  return utf8;
}

// Appends the UTF-8 of `bytes`, UTF-16 in the byte order given (a text file's, its byte-order mark left
// out). Each unit that is no character (a lone surrogate, a last byte without its pair) is the byte 0xFF,
// which is no UTF-8: a reading of the UTF-8 then replaces and tells it as it does any such byte.
void utf16_bytes_to_utf8(std::string_view bytes, bool big_endian, std::string& out);

// UTF-16, as the Windows calls take and give it (in wchar_t there). A sequence that is no character, and
// a lone surrogate, become '?'; UTF-8 that is none becomes U+FFFD, as Windows' own conversion has it.
template <class Unit>
void gbk_to_utf16(std::string_view gbk, std::basic_string<Unit>& out);
template <class Unit>
void utf16_to_gbk(std::basic_string_view<Unit> utf16, std::string& out);
template <class Unit>
void utf8_to_utf16(std::string_view utf8, std::basic_string<Unit>& out);
