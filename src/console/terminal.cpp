#include "console/terminal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "console/encoding.h"
#include "console/screen.h"

namespace {

// Made before main, so that it outlives the restoring of the terminal at exit, which flushes it.
std::string screen = [] {
  std::string buffer;
  buffer.reserve(16384);
  return buffer;
}();

char last_line[256];
size_t last_line_size = 0;

void (*first_screen_task)() = nullptr;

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

void remember_last_line(std::string_view written) {
  if (written.empty()) return;
  // The line that the cursor stands on, or the one that a final line break ended.
  size_t start = written.substr(0, written.size() - 1).rfind('\n');
  std::string_view line = start == std::string_view::npos ? written : written.substr(start + 1);
  last_line_size = line.size() <= sizeof last_line ? line.size() : 0;  // too long to be a prompt
  std::copy_n(line.data(), last_line_size, last_line);
}

std::string_view last_line_shown() { return {last_line, last_line_size}; }

void after_first_screen(void (*task)()) { first_screen_task = task; }

void screen_written(size_t size) {
  if (size > 0 && first_screen_task) std::exchange(first_screen_task, nullptr)();
}

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

void out_errorv(const char* format, va_list arguments) {
  char line[1024];
  if (std::vsnprintf(line, sizeof line, format, arguments) > 0) out_error(line);
}

void out_errorf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  out_errorv(format, arguments);
  va_end(arguments);
}
