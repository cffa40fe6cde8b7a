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

// True when no four-byte character can start anywhere in `gbk` (a lead byte followed by a digit): then
// every byte takes one column, whatever the characters.
bool no_four_byte_start(std::string_view gbk) {
  for (size_t at = 1; at < gbk.size(); ++at) {
    auto lead = static_cast<unsigned char>(gbk[at - 1]);
    if (lead >= 0x81 && lead != 0xFF && gbk[at] >= '0' && gbk[at] <= '9') return false;
  }
  return true;
}

}  // namespace

int code_columns(char32_t code) {
  if (in(std::begin(kNoColumn), std::end(kNoColumn), code)) return 0;
  return in(std::begin(kTwoColumns), std::end(kTwoColumns), code) ? 2 : 1;
}

size_t gbk_columns(std::string_view gbk) {
  if (no_four_byte_start(gbk)) return gbk.size();  // the usual text, without a decode of each character
  size_t columns = 0;
  while (!gbk.empty()) {
    Decoded character = decode_gbk(gbk);
    if (character.length == 0 || character.length > gbk.size()) character.length = 1;  // shown as '?'
    columns += character.length == 4 ? size_t(code_columns(character.code)) : character.length;
    gbk.remove_prefix(character.length);
  }
  return columns;
}
