/*
 * Works out character lengths from the first byte, and in GBK also the second, which tells
 * four-byte sequences from pairs.
 */
#include "text/characters.h"

size_t gbk_char_length(const unsigned char* p, size_t n) {
  if (p[0] < 0x81 || p[0] == 0xFF) return 1;
  if (n < 2) return 2;
  return p[1] >= '0' && p[1] <= '9' ? 4 : 2;
}

size_t whole_gbk_characters(const char* p, size_t n) {
  auto bytes = reinterpret_cast<const unsigned char*>(p);
  size_t at = 0;
  while (at < n) {
    size_t length = gbk_char_length(bytes + at, n - at);
    // For "A" and a lone 0xB0, 1 + 2 exceeds 2, so 1 is returned.
    if (at + length > n) break;
    at += length;
  }
  return at;
}

size_t utf8_length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}
