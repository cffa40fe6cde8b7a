// The lengths of characters in the two encodings the program meets: GBK (with GB18030's four-byte
// sequences for what GBK lacks), which every text inside is, and UTF-8, which most terminals take.
#pragma once

#include <cstddef>

// Length of the GBK or GB18030 character that starts at p, given n > 0 bytes from p on (it may exceed n
// when the character is cut short).
size_t gbk_char_length(const unsigned char* p, size_t n);

// The longest prefix of the n GBK bytes at p that ends on a character boundary.
size_t whole_gbk_characters(const char* p, size_t n);

// Length of the UTF-8 sequence that starts with byte c; 1 for ASCII, 0 for a byte that starts none.
size_t utf8_length(unsigned char c);
