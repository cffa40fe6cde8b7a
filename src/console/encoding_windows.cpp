#include "console/encoding.h"
#include "console/wide.h"
#include "text/codec.h"

void gbk_to_wide(const char* gbk, size_t size, std::wstring& out) { gbk_to_utf16({gbk, size}, out); }

void wide_to_gbk(const wchar_t* wide, size_t size, std::string& out) {
  utf16_to_gbk(std::wstring_view(wide, size), out);
}

// The console's conversion is the terminal layer's (UTF-16 there); what reaches this side is GBK.
void init_encoding() {}

bool terminal_is_utf8() { return false; }

void to_terminal(const char* gbk, size_t size, std::string& out) { out.append(gbk, size); }

size_t from_terminal(const char* typed, size_t size, bool final, std::string& out,
                     std::vector<size_t>* replaced) {
  return to_gbk({typed, size}, decode_gbk, final, out, replaced);
}
