// GBK text to UTF-16 and back, for the Windows console, which takes and gives UTF-16 whatever its code
// page; the codec of text/codec.h converts.
#pragma once

#include <cstddef>
#include <string>

// Appends the UTF-16 of `size` GBK bytes; a sequence that is no character becomes '?'.
void gbk_to_wide(const char* gbk, size_t size, std::wstring& out);

// Appends the GBK of `size` UTF-16 units; a unit that is no character (a lone surrogate) becomes '?'.
void wide_to_gbk(const wchar_t* wide, size_t size, std::string& out);
