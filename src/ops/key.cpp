/*
 * Reads a search key and compares it with records, each by the field's kind: numbers by value,
 * texts with strcmp; `width` limits only numbers.
 */
#include "ops/key.h"

#include <cstring>

#include "console/read.h"

bool ask_key(Key& key, const char* prompt, int width) {
  return key.field->is_number() ? ask_number(prompt, key.number, width)
                                : ask_word(prompt, key.text, sizeof key.text);
}

bool matches(const Student& r, const Key& key) {
  return key.field->is_number() ? key.field->number(r) == key.number
                                : std::strcmp(key.field->text(r), key.text) == 0;
}
