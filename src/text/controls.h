// Control characters in GBK text: the C0 ones below the blank, DEL, and the C1 ones (U+0080 to U+009F,
// which GBK holds as GB18030 four-byte sequences). A terminal acts on them (moves the cursor, clears,
// recolours), so no field takes one in and no screen shows one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True for a control character's code point.
bool is_control(char32_t code);

// The character that starts some GBK text: its length (1 for a byte that starts none, or starts one cut
// short), and whether it is a control character.
struct GbkCharacter {
  size_t length;
  bool control;
};
GbkCharacter first_character(std::string_view gbk);  // `gbk` is not empty

// True when the GBK text holds a control character.
bool has_control(std::string_view gbk);

// Makes the zero-terminated GBK text one that can be shown, in place: each control character becomes one
// '?' (the text never grows).
void show_controls(char* gbk);

// The GBK text as a line can show it: each control character (a zero byte too) one '?'.
std::string controls_shown(std::string_view gbk);
