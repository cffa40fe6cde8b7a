#include "text/columns.h"

#include <algorithm>
#include <iterator>

#include "text/codec.h"

namespace {

struct CodeRange {
  char32_t first, last;
};

#include "text/columns_table.inc"

bool in(const CodeRange* begin, const CodeRange* end, char32_t code) {
  const CodeRange* at =
      std::upper_bound(begin, end, code, [](char32_t c, const CodeRange& range) { return c < range.first; });
  return at != begin && code <= (at - 1)->last;
}

}  // namespace

int code_columns(char32_t code) {
  if (in(std::begin(kNoColumn), std::end(kNoColumn), code)) return 0;
  return in(std::begin(kTwoColumns), std::end(kTwoColumns), code) ? 2 : 1;
}

size_t gbk_columns(std::string_view gbk) {
  size_t columns = 0;
  while (!gbk.empty()) {
    Decoded character = decode_gbk(gbk);
    if (character.length == 0 || character.length > gbk.size()) character.length = 1;  // shown as '?'
    columns += character.length == 4 ? size_t(code_columns(character.code)) : character.length;
    gbk.remove_prefix(character.length);
  }
  return columns;
}
