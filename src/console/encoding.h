// The terminal's encoding, and the conversion of the program's GBK text to and from it, by the codec of
// text/codec.h: characters that CP936 has keep its bytes, the others are GB18030's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "text/codec.h"

// Takes the encoding from the locale: GBK, GB2312 and CP936 terminals get the bytes as they are, GB18030
// ones the euro sign converted (the one character where it differs), every other one UTF-8.
void init_encoding();

// True unless the terminal takes GBK or GB18030 bytes.
bool terminal_is_utf8();
// How the terminal's bytes are read as characters: by the line editor, the key wait and from_terminal.
Decoder terminal_decoder();

// Appends GBK text converted for the terminal; a sequence that is no character there shows as '?'.
void to_terminal(const char* gbk, size_t size, std::string& out);

// Appends GBK text converted to UTF-8, whatever the terminal takes; '?' as above.
inline void to_utf8(const char* gbk, size_t size, std::string& out) { gbk_to_utf8({gbk, size}, out); }

// Appends typed bytes as GBK text, each byte that is not valid in the terminal's encoding as '?';
// `replaced`, when given, gets the offset in `out` of each such '?'. A zero byte stays a zero byte: it is
// a control character, as Ctrl-A is, for the reading to leave out. Returns how many bytes were taken: a
// character cut short at the end is left for the next call unless `final` (a line break or any byte that
// no character goes on with ends it all the same).
size_t from_terminal(const char* typed, size_t size, bool final, std::string& out,
                     std::vector<size_t>* replaced = nullptr);

// A whole zero-terminated text as typed (an argument of the command line), in GBK as from_terminal gives it.
inline std::string typed_text(const char* typed) {
  std::string text;
  from_terminal(typed, std::char_traits<char>::length(typed), true, text);
  return text;
}

// Appends UTF-8 text as GBK whatever the terminal takes, each byte that is no UTF-8 as '?' and a zero byte
// as '?'; returns how many bytes were taken, as from_terminal does.
inline size_t from_utf8(const char* utf8, size_t size, bool final, std::string& out) {
  return utf8_to_gbk({utf8, size}, final, out);
}
