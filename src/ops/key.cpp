#include "ops/key.h"

#include <cstring>

#include "console/read.h"

bool ask_number_or_name(NumberOrName& key, const char* number_prompt, const char* name_prompt, int width) {
  return key.by_name ? ask_word(name_prompt, key.name.text, sizeof key.name.text)
                     : ask_number(number_prompt, key.number, width);
}

bool matches(const Student& r, const NumberOrName& key) {
  return key.by_name ? std::strcmp(r.name, key.name.text) == 0 : r.num == key.number;
}
