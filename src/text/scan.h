// Reading by scanf rules ("%d", "%16d", "%s") from a byte source that refills itself, shared by the store
// file and typed input. White space before an item is skipped, the item is taken, what follows stays.
#pragma once

#include <cstddef>

struct Source {
  const char* pos = nullptr;
  const char* end = nullptr;
  // Makes [pos, end) hold more bytes; false at the end of input.
  bool (*refill)(Source&) = nullptr;

  int peek() { return pos != end || (refill && refill(*this)) ? static_cast<unsigned char>(*pos) : -1; }
  void next() { ++pos; }
};

enum class Scan {
  ok,
  no_match,  // something else stands where the item belongs; it is left unread
  end,       // the input ended before the item began
};

bool is_scan_space(int c);

// Skips white space; false when the input ends before anything else.
bool skip_space(Source& in);

// A decimal integer with optional sign, taking at most `width` characters when width > 0. A number outside
// the signed 32-bit range is no number.
Scan scan_int(Source& in, int& value, int width = 0);

// What a word lost on its way into its field.
struct Altered {
  bool cut = false;   // it was longer than the field's room and was cut at a character boundary
  bool zero = false;  // it held a zero byte, which a field cannot hold, stored as '?'
  explicit operator bool() const { return cut || zero; }
};

// One word, stored in `room` bytes with its terminating zero. A longer word is taken whole but stored cut
// at a character boundary; a zero byte is stored as '?'. `altered` tells either.
Scan scan_word(Source& in, char* dst, size_t room, Altered* altered = nullptr);
