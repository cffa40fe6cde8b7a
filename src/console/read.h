// Typed answers, read by scanf rules from a buffer of the program's own: white space before an answer is
// skipped, line breaks included, and what follows it stays for the next read.
#pragma once

#include <cstddef>

#include "text/scan.h"

// Reads a decimal integer ("%d"; at most `width` characters when width > 0). When something else was typed,
// the rest of its line is discarded and the result is Scan::no_match; Scan::end once the input has ended.
Scan read_int(int& value, int width = 0);

// Typed control characters (see text/controls.h) other than the blanks that part words are left out of
// what is read: they never reach a field.

// Reads one word into `room` bytes (cut at a character boundary when longer); false at the end of input.
bool read_word(char* dst, size_t room);

// What a typed value lost on its way into its field.
struct Kept {
  bool cut = false;             // it was longer than the field's room, and cut at a character boundary
  bool not_characters = false;  // it had bytes that were no character, stored as '?'
  bool controls = false;        // it had control characters (Esc, say), which were left out
};

// Reads one word as read_word does, for a value that is stored: `kept` tells what it lost. False at the
// end of input.
bool read_field(char* dst, size_t room, Kept& kept);

// Reads a Y/N answer: a word whose first character alone counts. y or Y sets the flag, n or N clears it,
// anything else leaves it. False at the end of input.
bool read_yes_no(int& flag);

// True once standard input has ended: every screen then leaves the way its own exit does.
bool input_ended();

// Forgets what was typed and that the input ended, so that standard input is read afresh: for runs of
// many inputs in one process (the fuzz targets).
void restart_input();

// Shows a question and reads a decimal integer for it, showing it again for as long as the answer is no
// number. False at the end of input.
template <class Show>
bool ask_int(int& value, Show show, int width = 0) {
  for (;;) {
    show();
    Scan result = read_int(value, width);
    if (result != Scan::no_match) return result == Scan::ok;
  }
}

// Shows `prompt` and reads a decimal integer for it, showing the prompt again after a non-number.
bool ask_number(const char* prompt, int& value, int width = 0);

// Shows `prompt` and reads one word for it into `room` bytes; false at the end of input.
bool ask_word(const char* prompt, char* dst, size_t room);
