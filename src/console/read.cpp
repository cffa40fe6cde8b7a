#include "console/read.h"

#include <string>

#include "console/encoding.h"
#include "console/terminal.h"

namespace {

struct TypedSource : Source {
  std::string text;  // typed input as GBK text
  char pending[8];   // the start of a character whose other bytes are still to come
  size_t pending_size = 0;
  bool ended = false;
};

bool refill_typed(Source& source) {
  auto& typed = static_cast<TypedSource&>(source);
  typed.text.clear();
  while (typed.text.empty() && !typed.ended) {
    char raw[4096 + sizeof typed.pending];
    std::memcpy(raw, typed.pending, typed.pending_size);
    size_t n = read_typed(raw + typed.pending_size, 4096);
    typed.ended = n == 0;
    size_t size = typed.pending_size + n;
    size_t taken = from_terminal(raw, size, typed.ended, typed.text);
    typed.pending_size = size - taken;
    std::memcpy(typed.pending, raw + taken, typed.pending_size);
  }
  typed.pos = typed.text.data();
  typed.end = typed.pos + typed.text.size();
  return !typed.text.empty();
}

TypedSource& input() {
  static TypedSource typed = [] {
    TypedSource source;
    source.refill = refill_typed;
    source.text.reserve(8192);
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
}
