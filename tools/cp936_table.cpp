// Writes the CP936 decoding table that the program converts GBK text with, as the C library's iconv has
// it: the Unicode code point of every one-byte character from 0x80 on and of every two-byte character,
// 0 where CP936 has none. Run at build time, so that the program converts its screens without loading
// a conversion module at start-up, and converts exactly as iconv does.
#include <iconv.h>

#include <cstdint>
#include <cstdio>

namespace {

// The code point of the CP936 character of `size` bytes, or 0.
uint32_t decode(iconv_t cd, const unsigned char* bytes, size_t size) {
  char in[2] = {char(bytes[0]), char(size > 1 ? bytes[1] : 0)};
  unsigned char out[8];
  char* from = in;
  char* to = reinterpret_cast<char*>(out);
  size_t in_left = size, out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &from, &in_left, &to, &out_left) == size_t(-1) || in_left != 0) return 0;
  if (sizeof out - out_left != 4) return 0;
  uint32_t code = uint32_t(out[0]) << 24 | uint32_t(out[1]) << 16 | uint32_t(out[2]) << 8 | out[3];
  return code <= 0xFFFF ? code : 0;  // CP936 has no character beyond the first plane
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cp936_table OUTPUT\n");
    return 2;
  }
  iconv_t cd = iconv_open("UTF-32BE", "CP936");
  if (cd == iconv_t(-1)) {  // NOLINT(performance-no-int-to-ptr)
    std::perror("iconv_open CP936");
    return 1;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made at build time by tools/cp936_table.cpp from the C library's CP936.\n");
  std::fprintf(out, "constexpr uint16_t kCp936Single[0x80] = {");
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    unsigned char bytes[1] = {static_cast<unsigned char>(byte)};
    std::fprintf(out, "%s%u,", byte % 16 == 0 ? "\n" : "", decode(cd, bytes, 1));
  }
  std::fprintf(out, "\n};\nconstexpr uint16_t kCp936Double[0x7E][0xBF] = {\n");
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    std::fprintf(out, "{");
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      unsigned char bytes[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      std::fprintf(out, "%u,", decode(cd, bytes, 2));
    }
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n");
  iconv_close(cd);
  return std::fclose(out) == 0 ? 0 : 1;
}
