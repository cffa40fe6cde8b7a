#include "console/read.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/terminal.h"
#include "text/controls.h"
#include "text/scan.h"

namespace {

constexpr size_t kNothingKept = SIZE_MAX;

struct TypedSource : Source {
  std::string text;  // typed input as GBK text
  char pending[8];   // the start of a character whose other bytes are still to come
  size_t pending_size = 0;
  bool ended = false;
  // Offsets, counted from the start of the input, of the '?' that stand for typed bytes that were no
  // character; those before `keep_from` are forgotten as the text is read on.
  std::vector<size_t> replaced;
  // Offsets, counted as above, where control characters were left out, forgotten likewise.
  std::vector<size_t> dropped;
  size_t text_offset = 0;  // of the first byte of `text`
  size_t keep_from = kNothingKept;

  size_t offset_of(const char* p) const { return text_offset + (p - text.data()); }
};

// Leaves the control characters out of the text from `from` on, but the blanks that part words, moving
// the offsets of the '?' after them (those from `first_replaced` on) and noting where each one stood.
void drop_controls(TypedSource& typed, size_t from, size_t first_replaced) {
  std::string& text = typed.text;
  size_t kept = from, next_replaced = first_replaced;
  for (size_t at = from; at < text.size();) {
    GbkCharacter character = first_character(std::string_view(text).substr(at));
    bool blank = character.length == 1 && is_scan_space(static_cast<unsigned char>(text[at]));
    if (character.control && !blank) {
      typed.dropped.push_back(typed.text_offset + kept);
      at += character.length;
      continue;
    }
    for (; next_replaced < typed.replaced.size() && typed.replaced[next_replaced] == at; ++next_replaced)
      typed.replaced[next_replaced] = kept;
    for (size_t i = 0; i < character.length; ++i) text[kept++] = text[at++];
  }
  text.resize(kept);
}

bool refill_typed(Source& source) {
  auto& typed = static_cast<TypedSource&>(source);
  typed.text_offset += typed.text.size();
  size_t keep = std::min(typed.keep_from, typed.text_offset);
  std::erase_if(typed.replaced, [keep](size_t offset) { return offset < keep; });
  std::erase_if(typed.dropped, [keep](size_t offset) { return offset < keep; });
  typed.text.clear();
  size_t first_new = typed.replaced.size();
  while (typed.text.empty() && !typed.ended) {
    char raw[4096 + sizeof typed.pending];
    std::memcpy(raw, typed.pending, typed.pending_size);
    size_t n = read_typed(raw + typed.pending_size, 4096);
    typed.ended = n == 0;
    size_t size = typed.pending_size + n;
    size_t from = typed.text.size(), first_replaced = typed.replaced.size();
    size_t taken = from_terminal(raw, size, typed.ended, typed.text, &typed.replaced);
    drop_controls(typed, from, first_replaced);
    typed.pending_size = size - taken;
    std::memcpy(typed.pending, raw + taken, typed.pending_size);
  }
  for (size_t i = first_new; i < typed.replaced.size(); ++i) typed.replaced[i] += typed.text_offset;
  typed.pos = typed.text.data();
  typed.end = typed.pos + typed.text.size();
  return !typed.text.empty();
}

TypedSource& input() {
  static TypedSource typed = [] {
    TypedSource source;
    source.refill = refill_typed;
    source.text.reserve(8192);
    source.replaced.reserve(64);
    source.dropped.reserve(64);
    return source;
  }();
  return typed;
}

void discard_line() {
  Source& in = input();
  int c;
  while ((c = in.peek()) >= 0) {
    in.next();
    if (c == '\n') return;
  }
}

}  // namespace

Scan read_int(int& value, int width) {
  Scan result = scan_int(input(), value, width);
  if (result == Scan::no_match) discard_line();
  return result;
}

bool read_word(char* dst, size_t room) { return scan_word(input(), dst, room) == Scan::ok; }

bool read_field(char* dst, size_t room, Kept& kept) {
  TypedSource& in = input();
  if (!skip_space(in)) return false;
  in.keep_from = in.offset_of(in.pos);
  Altered altered;
  Scan result = scan_word(in, dst, room, &altered);
  // The stored bytes are the word's first ones, one for one.
  size_t stored_end = in.keep_from + std::strlen(dst), start = in.keep_from, end = in.offset_of(in.pos);
  kept.cut = altered.cut;
  kept.not_characters = std::any_of(in.replaced.begin(), in.replaced.end(),
                                    [&](size_t offset) { return offset >= start && offset < stored_end; });
  // A control character next to the word, or inside it, was typed with it.
  kept.controls = std::any_of(in.dropped.begin(), in.dropped.end(),
                              [&](size_t offset) { return offset >= start && offset <= end; });
  in.keep_from = kNothingKept;
  return result == Scan::ok;
}

bool read_yes_no(int& flag) {
  char answer[2];
  if (!read_word(answer, sizeof answer)) return false;
  if (answer[0] == 'y' || answer[0] == 'Y') flag = 1;
  if (answer[0] == 'n' || answer[0] == 'N') flag = 0;
  return true;
}

bool ask_number(const char* prompt, int& value, int width) {
  return ask_int(
      value, [prompt] { out(prompt); }, width);
}

bool ask_word(const char* prompt, char* dst, size_t room) {
  out(prompt);
  return read_word(dst, room);
}

bool input_ended() { return input().ended && input().pos == input().end; }

void restart_input() {
  TypedSource& typed = input();
  typed.text.clear();
  typed.pos = typed.end = typed.text.data();
  typed.pending_size = 0;
  typed.ended = false;
  typed.replaced.clear();
  typed.dropped.clear();
  typed.text_offset = 0;
}
