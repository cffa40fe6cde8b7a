#include "text/controls.h"

#include "text/codec.h"

namespace {

// Writes `text` to `out` with each control character as one '?' and returns how many bytes it wrote, never
// more than it read, so that `out` may be `text` itself.
size_t write_shown(std::string_view text, char* out) {
  size_t shown = 0;
  for (size_t at = 0; at < text.size();) {
    GbkCharacter character = first_character(text.substr(at));
    if (character.control)
      out[shown++] = '?';
    else
      for (size_t i = 0; i < character.length; ++i) out[shown++] = text[at + i];
    at += character.length;
  }
  return shown;
}

}  // namespace

bool is_control(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

GbkCharacter first_character(std::string_view gbk) {
  Decoded character = decode_gbk(gbk);
  if (character.length == 0 || character.length > gbk.size()) return {1, false};
  return {character.length, is_control(character.code)};
}

bool has_control(std::string_view gbk) {
  for (size_t at = 0; at < gbk.size();) {
    GbkCharacter character = first_character(gbk.substr(at));
    if (character.control) return true;
    at += character.length;
  }
  return false;
}

void show_controls(char* gbk) { gbk[write_shown(gbk, gbk)] = '\0'; }

std::string controls_shown(std::string_view gbk) {
  std::string shown(gbk.size(), '\0');
  shown.resize(write_shown(gbk, shown.data()));
  return shown;
}
