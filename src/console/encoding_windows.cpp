#include "console/encoding.h"

// The console's conversion is the terminal layer's (UTF-16 there); what reaches this side is GBK.
void init_encoding() {}

bool terminal_is_utf8() { return false; }

void to_terminal(const char* gbk, size_t size, std::string& out) { out.append(gbk, size); }

size_t from_terminal(const char* typed, size_t size, bool final, std::string& out,
                     std::vector<size_t>* replaced) {
  return to_gbk({typed, size}, decode_gbk, final, out, replaced);
}
