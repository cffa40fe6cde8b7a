#include "console/encoding.h"

size_t from_terminal(const char* typed, size_t size, bool final, std::string& out,
                     std::vector<size_t>* replaced) {
  // A zero byte typed is a control character, kept as the others are (the codec would make it '?', as no
  // field can hold one).
  return to_gbk({typed, size}, terminal_decoder(), final, out, replaced, true);
}
