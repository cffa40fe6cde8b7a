// The terminal's encoding, and the conversion of the program's GBK text to and from it. Characters that GBK
// has keep their GBK (CP936) bytes; those it lacks are GB18030 four-byte sequences.
#pragma once

#include <cstddef>
#include <string>

// Takes the encoding from the locale: GBK, GB2312, GB18030 and CP936 terminals get the bytes as they are,
// every other one UTF-8.
void init_encoding();

// True unless the terminal takes GBK bytes.
bool terminal_is_utf8();

// Appends GBK text converted for the terminal; a sequence that is no character there shows as '?'.
void to_terminal(const char* gbk, size_t size, std::string& out);

// Appends GBK text converted to UTF-8, whatever the terminal takes; '?' as above.
void to_utf8(const char* gbk, size_t size, std::string& out);

// Appends typed bytes as GBK text, each byte that is not valid in the terminal's encoding as '?', and a zero
// byte as '?' too, since no field can hold it. Returns how many bytes were taken: a character cut short at
// the end is left for the next call unless `final`.
size_t from_terminal(const char* typed, size_t size, bool final, std::string& out);

// Appends UTF-8 text as GBK whatever the terminal takes, each byte that is no UTF-8 as '?' and a zero byte
// as '?'; returns how many bytes were taken, as from_terminal does.
size_t from_utf8(const char* utf8, size_t size, bool final, std::string& out);
