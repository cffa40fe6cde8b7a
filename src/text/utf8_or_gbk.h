// Whether a text that another tool may have written is UTF-8 or GBK. GBK stays the rule: a text is read
// as UTF-8 only when it starts with a byte-order mark, or when it is valid UTF-8 of the characters that a
// register holds and its GBK reading is not the plain GB2312 text that nearly every GBK register is.
#pragma once

#include <cstddef>
#include <string_view>

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The length of the byte-order mark that `text` starts with: 3 or 0.
size_t utf8_bom_length(std::string_view text);

// A text that starts with UTF-16's byte-order mark (as Notepad saves "Unicode" text) is UTF-16, in the
// byte order that the mark tells.
enum class Utf16Mark { none, little_endian, big_endian };
constexpr size_t kUtf16BomLength = 2;
Utf16Mark utf16_mark(std::string_view text);

// True when `text` is to be read as UTF-8. A text without non-ASCII characters reads the same either way
// and is GBK. When `whole` is false the text is only the start of a longer one, and a character cut short
// at its end does not count against UTF-8.
bool reads_as_utf8(std::string_view text, bool whole = true);
