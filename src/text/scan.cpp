/*
 * Reads numbers and words a byte at a time: peek shows the next byte, refilling the source when it
 * runs out, and next takes it, so next may only follow a peek that gave a byte. The byte that ends
 * an item stays for the following read.
 */
#include "text/scan.h"

#include <cstdint>

#include "text/characters.h"

bool is_scan_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool skip_space(Source& in) {
  int c;
  while ((c = in.peek()) >= 0 && is_scan_space(c)) in.next();
  return c >= 0;
}

Scan scan_int(Source& in, int& value, int width) {
  if (!skip_space(in)) return Scan::end;
  int taken = 0;
  auto room_left = [&] { return width <= 0 || taken < width; };
  bool negative = false;
  int c = in.peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    in.next();
    ++taken;
  }
  int64_t magnitude = 0;
  bool digits = false, too_big = false;
  while (room_left() && (c = in.peek()) >= '0' && c <= '9') {
    in.next();
    ++taken;
    digits = true;
    magnitude = magnitude * 10 + (c - '0');
    // The limit is one above INT32_MAX because the sign is applied later: 2147483648 passes after
    // a minus and is refused without one.
    if (magnitude > int64_t{INT32_MAX} + 1) {
      too_big = true;
      magnitude = int64_t{INT32_MAX} + 1;  // keeps the arithmetic in range for the digits still to come
    }
  }
  int64_t number = negative ? -magnitude : magnitude;
  if (!digits || too_big || number > INT32_MAX) return Scan::no_match;
  value = static_cast<int>(number);
  return Scan::ok;
}

Scan scan_word(Source& in, char* dst, size_t room, Altered* altered) {
  if (!skip_space(in)) return Scan::end;
  size_t stored = 0;
  bool cut = false, zero = false;
  int c;
  while ((c = in.peek()) >= 0 && !is_scan_space(c)) {
    in.next();
    if (c == 0) {
      zero = true;
      c = '?';
    }
    // One byte stays free for the terminating zero, so room must be at least 1.
    if (stored + 1 < room)
      dst[stored++] = static_cast<char>(c);
    else
      cut = true;
  }
  if (cut) stored = whole_gbk_characters(dst, stored);
  dst[stored] = '\0';
  if (altered) *altered = {cut, zero};
  return Scan::ok;
}
