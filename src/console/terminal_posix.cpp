#include "console/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/encoding.h"
#include "console/screen.h"
#include "text/characters.h"

namespace {

constexpr char kClear[] = "\x1b[H\x1b[2J";   // cursor home, erase screen
constexpr char kColors[] = "\x1b[0;%d;%dm";  // plain attributes, then text and background colour
constexpr char kOwnColors[] = "\x1b[0m";     // the terminal's own colours back

// Text colour codes of the palette's digits; a background's code is ten more.
constexpr int kTextColor[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

constexpr int kWayOut[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

bool escapes = false;  // clearing and colours reach a terminal that takes them
bool colors = false;   // ... and the user has not asked for no colour
bool keyboard = false;
termios original_mode;
volatile sig_atomic_t mode_changed = 0;
volatile sig_atomic_t colors_changed = 0;

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

// Safe in a signal handler: only system calls on data that is set before the handler can run.
void restore_terminal() {
  if (mode_changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &original_mode);
    mode_changed = 0;
  }
  if (colors_changed) {
    write_all(STDOUT_FILENO, kOwnColors, sizeof kOwnColors - 1);
    colors_changed = 0;
  }
}

void end_of_run() {
  flush();
  restore_terminal();
}

void on_signal(int signal) {
  restore_terminal();
  std::signal(signal, SIG_DFL);
  raise(signal);
}

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Waits up to a moment for the next byte of a key press that has begun.
bool next_key_byte(unsigned char& c) {
  pollfd keyboard_fd{STDIN_FILENO, POLLIN, 0};
  return poll(&keyboard_fd, 1, 50) == 1 && read(STDIN_FILENO, &c, 1) == 1;
}

// Takes the bytes that follow the first one of a key press: an escape sequence's, or a character's.
void rest_of_key(unsigned char first) {
  unsigned char c;
  if (first == 0x1b) {
    if (!next_key_byte(c)) return;   // the Esc key itself
    if (c == 'O') next_key_byte(c);  // ESC O and one byte: a function key
    if (c == '[')                    // ESC [, parameters, one final byte: arrows and the like
      while (next_key_byte(c) && (c < 0x40 || c > 0x7e)) {
      }
    return;
  }
  if (terminal_is_utf8()) {
    for (size_t more = utf8_length(first); more > 1 && next_key_byte(c); --more) {
    }
  } else if (first >= 0x81 && first <= 0xfe && next_key_byte(c) && c >= '0' && c <= '9') {
    next_key_byte(c);  // a four-byte GB18030 character
    next_key_byte(c);
  }
}

}  // namespace

void init_terminal() {
  init_encoding();
  const char* term = std::getenv("TERM");
  escapes = isatty(STDOUT_FILENO) && !(term && std::string_view(term) == "dumb");
  colors = escapes && !env_set("NO_COLOR");
  keyboard = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &original_mode) == 0;
  std::atexit(end_of_run);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : kWayOut) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a screen that nobody reads any more must not end the run before it saves
}

char** terminal_arguments(int, char** arguments) { return arguments; }

void flush() {
  std::string& screen = pending_screen();
  write_all(STDOUT_FILENO, screen.data(), screen.size());  // a screen that nobody reads: the program goes on
  screen.clear();
}

bool write_out(const char* data, size_t size) { return write_all(STDOUT_FILENO, data, size); }

void out_error(const char* gbk) {
  std::string text;
  to_terminal(gbk, std::strlen(gbk), text);
  write_all(STDERR_FILENO, text.data(), text.size());
}

void clear_screen() {
  if (escapes) pending_screen() += kClear;
}

void set_colors(unsigned digits) {
  if (!colors) return;
  char sequence[24];
  int text = kTextColor[digits & 0xf], background = kTextColor[(digits >> 4) & 0xf] + 10;
  pending_screen().append(sequence, std::snprintf(sequence, sizeof sequence, kColors, text, background));
  colors_changed = 1;
}

void wait_key() {
  if (!keyboard) {
    flush();
    return;
  }
  termios raw = original_mode;
  raw.c_lflag &= ~(ICANON | ECHO);  // Ctrl-C stays a signal
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  mode_changed = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  flush();  // only now: a key pressed as soon as the prompt shows must not be echoed
  unsigned char first;
  ssize_t n;
  while ((n = read(STDIN_FILENO, &first, 1)) < 0 && errno == EINTR) {
  }
  if (n == 1) rest_of_key(first);
  tcsetattr(STDIN_FILENO, TCSANOW, &original_mode);
  mode_changed = 0;
}

bool typing_at_terminal() { return keyboard; }

size_t read_typed(char* buffer, size_t size) {
  flush();
  ssize_t n;
  while ((n = read(STDIN_FILENO, buffer, size)) < 0 && errno == EINTR) {
  }
  return n > 0 ? n : 0;
}
