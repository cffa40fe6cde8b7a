// The columns that text takes on the screen, by the program's own table rather than the terminal's, so
// that the screens line up alike at a terminal, through a pipe and on both builds.
#pragma once

#include <cstddef>
#include <string_view>

// The columns of a character: two for East Asian Wide and Fullwidth ones, none for combining marks and
// the other characters that terminals draw in no column (format characters such as the zero-width space,
// the Hangul vowels and final consonants that join a syllable, the line and paragraph separators), one
// for the rest.
int code_columns(char32_t code);

// The columns of GBK text: as many as its bytes for CP936's characters (one or two bytes, which the GBK
// console shows in as many columns) and for each byte that starts no character (shown as one '?'); by
// code_columns for GB18030's four-byte sequences, whose bytes tell nothing of their width.
size_t gbk_columns(std::string_view gbk);
