#include "console/terminal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "console/encoding.h"
#include "console/screen.h"

namespace {

// Made before main, so that it outlives the restoring of the terminal at exit, which flushes it.
std::string screen = [] {
  std::string buffer;
  buffer.reserve(16384);
  return buffer;
}();

}  // namespace

std::string& pending_screen() { return screen; }

void out(const char* gbk, size_t size) { to_terminal(gbk, size, pending_screen()); }

void outf(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) out(line, std::min<size_t>(n, sizeof line - 1));
}
