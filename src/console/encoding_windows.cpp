#include "console/encoding.h"

// The console's conversion is the terminal layer's (UTF-16 there); what reaches this side is GBK.
void init_encoding() {}

bool terminal_is_utf8() { return false; }

Decoder terminal_decoder() { return decode_gbk; }

void to_terminal(const char* gbk, size_t size, std::string& out) { out.append(gbk, size); }
