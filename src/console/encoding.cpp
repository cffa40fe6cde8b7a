#include "console/encoding.h"

#include <algorithm>

size_t from_terminal(const char* typed, size_t size, bool final, std::string& out,
                     std::vector<size_t>* replaced) {
  // The codec makes a zero byte '?', as no field can hold one; typed, it is a control character. It ends
  // any character before it, as no character goes on with it.
  size_t at = 0;
  for (;;) {
    size_t zero = std::find(typed + at, typed + size, '\0') - typed;
    size_t part = zero - at;
    size_t taken = to_gbk({typed + at, part}, terminal_decoder(), final || zero < size, out, replaced);
    if (zero == size || taken < part) return at + taken;
    out += '\0';
    at = zero + 1;
  }
}
