// Search keys: what the user types to find records, compared with one field of each.
#pragma once

#include "store/record.h"
#include "store/student.h"

struct Key {
  const Field* field = &kNumberField;
  int number = 0;
  // A typed word has room for more than any field holds, so a key longer than its field is kept longer and
  // never matches.
  char text[64] = {};
};

// Shows `prompt` and reads the key as its field is typed: a number (of at most `width` characters when
// width > 0) or a word; false at the end of input.
bool ask_key(Key& key, const char* prompt, int width = 0);

// The key equals the whole field: a number its value, a word its text byte for byte.
bool matches(const Student& r, const Key& key);
