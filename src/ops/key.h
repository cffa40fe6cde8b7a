// Search keys: what the user types to find records, compared with their fields.
#pragma once

#include "store/student.h"

// A typed word compared with a field: it has room for more than any field holds, so a key longer than its
// field is kept longer and never matches.
struct Key {
  char text[64];
};

// A record sought by its student number or by its name, as the modify and delete screens do.
struct NumberOrName {
  bool by_name = false;
  int number = 0;
  Key name{};
};

// Shows the prompt of the kind of key chosen and reads the key (a number of at most `width` characters when
// width > 0, or a name); false at the end of input.
bool ask_number_or_name(NumberOrName& key, const char* number_prompt, const char* name_prompt, int width = 0);

// A key matches a whole field, byte for byte.
bool matches(const Student& r, const NumberOrName& key);
