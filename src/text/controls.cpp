#include "text/controls.h"

#include "text/codec.h"

namespace {

bool is_control(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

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

void show_controls(char* gbk) {
  std::string_view text = gbk;
  size_t shown = 0;
  for (size_t at = 0; at < text.size();) {
    GbkCharacter character = first_character(text.substr(at));
    if (character.control)
      gbk[shown++] = '?';
    else
      for (size_t i = 0; i < character.length; ++i) gbk[shown++] = text[at + i];
    at += character.length;
  }
  gbk[shown] = '\0';
}
