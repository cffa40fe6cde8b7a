#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/encoding.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/sequences.h"
#include "text/codec.h"

namespace {

using sequence::kClear, sequence::kColors, sequence::kOwnColors;

// How long each byte of an escape sequence, or of a character, is waited for once its first has come:
// long enough for a key's bytes that a slow link splits, short enough for the Esc key alone.
constexpr int kNextByteMs = 500;

// Text colour codes of the palette's digits; a background's code is ten more.
constexpr int kTextColor[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

constexpr int kWayOut[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

bool escapes = false;            // clearing and colours reach a terminal that takes them
bool colors = false;             // ... and the user has not asked for no colour
bool input_is_terminal = false;  // standard input is a terminal, whose mode was read at the start
termios original_mode;
volatile sig_atomic_t mode_changed = 0;
volatile sig_atomic_t colors_changed = 0;
bool input_closed = false;            // standard input was closed when the program started
bool output_closed = false;           // and standard output: data written to it would go nowhere
volatile sig_atomic_t way_out = 0;    // the signal that asked the run to end, once one has
volatile sig_atomic_t finishing = 0;  // the run goes on to its end whatever signal comes
volatile sig_atomic_t continued = 0;  // the program went on after a stop: the terminal is to be taken again
volatile sig_atomic_t size_changed = 0;  // the window's size changed: an edited line is drawn again
char colors_set[24];                     // the sequence of the colours set last, for after a stop
size_t colors_set_size = 0;
struct sigaction stop_action;

// The modes that the program's waits need of the terminal.
enum class Mode {
  as_found,
  typing,    // a typed line of UTF-8, erased by whole characters
  key_wait,  // one key, unechoed; Ctrl-C stays a signal
  editing,   // a line edited by the program, key by key, unechoed; Ctrl-C and Ctrl-Z stay signals
};

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR && !way_out) continue;  // a write that blocks does not hold up the end
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

void give_mode_back() {
  if (!mode_changed) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &original_mode);
  mode_changed = 0;
}

// Safe in a signal handler: only system calls on data that is set before the handler can run.
void restore_terminal() {
  give_mode_back();
  if (colors_changed) {
    write_all(STDOUT_FILENO, kOwnColors, sizeof kOwnColors - 1);
    colors_changed = 0;
  }
}

void end_of_run() {
  flush();
  restore_terminal();
}

Mode mode_for_typing() {
  bool needs_iutf8 = input_is_terminal && terminal_is_utf8() && !(original_mode.c_iflag & IUTF8);
  return needs_iutf8 ? Mode::typing : Mode::as_found;
}

void take_mode(Mode mode) {
  if (mode == Mode::as_found) return;
  termios wanted = original_mode;
  if (mode == Mode::typing) wanted.c_iflag |= IUTF8;
  if (mode == Mode::editing) wanted.c_lflag &= ~IEXTEN;  // Ctrl-V is no escape of the next key
  if (mode == Mode::key_wait || mode == Mode::editing) {
    wanted.c_lflag &= ~(ICANON | ECHO);
    wanted.c_cc[VMIN] = 1;
    wanted.c_cc[VTIME] = 0;
  }
  mode_changed = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &wanted);
}

// After a stop: the mode the wait needs, the colours, and the line that the program waits at, so that
// the screen can be used at once.
void take_terminal_again(Mode mode) {
  continued = 0;
  if (input_is_terminal && !mode_changed)
    tcgetattr(STDIN_FILENO, &original_mode);  // the shell's, as it is now
  take_mode(mode);
  if (colors_set_size > 0) {
    colors_changed = 1;
    write_all(STDOUT_FILENO, colors_set, colors_set_size);
  }
  std::string_view line = last_line_shown();
  write_all(STDOUT_FILENO, line.data(), line.size());
}

void on_way_out(int signal) {
  if (!way_out && !finishing) way_out = signal;
}

// Lets `signal` take its default action at once (a stop, or the end of the process), however it is
// blocked or handled now.
void act_by_default(int signal) {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigaction(signal, &by_default, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal);
}

// Gives the terminal back and stops by the same signal; when continued, the wait takes it again.
void on_stop(int signal) {
  int saved_errno = errno;
  restore_terminal();
  act_by_default(signal);
  sigaction(signal, &stop_action, nullptr);
  continued = 1;
  errno = saved_errno;
}

void on_continue(int) { continued = 1; }

void on_resize(int) { size_changed = 1; }

// The signals that the program handles, blocked while it checks what they recorded.
sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kWayOut) sigaddset(&set, signal);
  for (int signal : kStops) sigaddset(&set, signal);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

// Without SA_RESTART, so that a signal interrupts the wait it arrives at; a change of the window's size,
// which comes often and asks nothing of other calls, restarts them. A signal that the program was
// started with ignored (under nohup, say) stays ignored.
void handle(int signal, void (*handler)(int)) {
  struct sigaction current;
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handled_signals();
  if (signal == SIGWINCH) action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
  if (handler == on_stop) stop_action = action;
}

// What a wait for input came back for.
enum class Woken {
  input,        // something to read, or the end of the input: a read tells which
  ending,       // a way-out signal: the wait counts as the end of the input
  taken_again,  // the terminal was taken again after a stop
  resized,      // the window changed its size
};

// Waits until standard input has something to read or has ended, taking the terminal again after a stop.
// With `for_editor` it also comes back at once after the terminal was taken again or the window changed
// its size, for the edited line to be drawn again; other waits wait on.
Woken wait_for(Mode mode, bool for_editor) {
  const sigset_t handled = handled_signals();
  for (;;) {
    sigset_t unblocked;
    sigprocmask(SIG_BLOCK, &handled, &unblocked);
    // Checked with the signals blocked and waited for with them let through at once, so that none falls
    // between the check and the wait.
    bool ending = way_out, stopped = continued, new_size = for_editor && size_changed;
    int ready = 0;
    if (stopped && !ending) take_terminal_again(mode);
    if (new_size && !stopped) size_changed = 0;
    if (!ending && !stopped && !new_size) {
      pollfd input{STDIN_FILENO, POLLIN, 0};
      ready = ppoll(&input, 1, nullptr, &unblocked);
    }
    int error = errno;
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    if (ending) return Woken::ending;
    if (stopped && for_editor) return Woken::taken_again;
    if (new_size) return Woken::resized;
    if (ready > 0 || (ready < 0 && error != EINTR)) return Woken::input;
  }
}

// False once a signal has asked the run to end: the wait then counts as the end of the input.
bool wait_for_input(Mode mode) { return wait_for(mode, false) == Woken::input; }

// A read that comes back for want of input: interrupted, or on an input left non-blocking.
bool read_again(ssize_t n) { return n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK); }

// Waits up to kNextByteMs for the next byte of a key press that has begun; false when none came (or the
// run is asked to end).
bool next_key_byte(unsigned char& c) {
  auto now_ms = [] {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
  };
  const long long deadline = now_ms() + kNextByteMs;
  while (!way_out) {
    long long left = deadline - now_ms();
    if (left < 0) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;  // a signal: the byte may still come
    if (ready != 1) return false;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return true;
    if (!read_again(n)) return false;
  }
  return false;
}

// Takes the bytes that follow the first one of a key press: a whole escape sequence's, or a character's.
void rest_of_key(unsigned char first) {
  unsigned char c;
  if (first == sequence::kEsc) {
    EscapeReader reader(terminal_decoder());
    reader.start();
    while (next_key_byte(c)) {
      EscapeReader::Step step = reader.take(c);
      if (step == EscapeReader::Step::more) continue;
      if (step == EscapeReader::Step::before && c == sequence::kEsc) {
        reader.start();  // the Esc key, then a sequence: both are the one press
        continue;
      }
      return;
    }
    return;
  }
  // The bytes of one character: as many as the codec reads it as.
  std::string key(1, char(first));
  while (terminal_decoder()(key).length > key.size() && next_key_byte(c)) key += char(c);
}

// Lines are edited by the program where a person types at a terminal that takes escape sequences.
bool edits_lines() { return input_is_terminal && escapes; }

// Reads one line as the editor edits it, a byte at a time, so that what is typed after its Enter stays
// for the next read or key wait; 0 at the end of the input.
size_t read_edited(char* buffer, size_t size) {
  static LineEditor editor;  // made at the first edited line; its history lasts the session
  take_mode(Mode::editing);  // before the prompt shows, so that no key typed at once is echoed
  flush();
  auto columns = [] {
    int width = 80, lines = 0;
    window_size(width, lines);
    return width;
  };
  size_changed = 0;  // the line starts at the size the window has now
  editor.start(last_line_shown(), columns(), terminal_decoder(), size);
  using Step = LineEditor::Step;
  Step step = Step::more;
  std::string echo;
  while (step == Step::more || step == Step::soon) {
    unsigned char c;
    if (step == Step::soon) {
      step = next_key_byte(c) ? editor.take(c, echo) : editor.no_more();
    } else {
      Woken woken = wait_for(Mode::editing, true);
      if (woken == Woken::ending) break;  // a way-out signal: the end of the input
      if (woken == Woken::taken_again) {
        editor.redraw(columns(), echo);  // after the prompt, which shows again after a stop
      } else if (woken == Woken::resized) {
        editor.resize(columns(), echo);
      } else {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) step = editor.take(c, echo);
        if (n == 0 || (n < 0 && !read_again(n))) step = Step::end;
      }
    }
    write_all(STDOUT_FILENO, echo.data(), echo.size());
    echo.clear();
  }
  give_mode_back();
  if (step != Step::line) return 0;
  remember_last_line("\n");  // the cursor stands at the start of a new line
  const std::string& line = editor.line();
  std::copy(line.begin(), line.end(), buffer);
  return line.size();
}

}  // namespace

void init_terminal() {
  // A closed standard stream would lend its number to the next file opened (the lock's, the store file),
  // to be read or written as that stream: it gets /dev/null, and a closed input or output is remembered.
  input_closed = fcntl(STDIN_FILENO, F_GETFD) < 0;
  output_closed = fcntl(STDOUT_FILENO, F_GETFD) < 0;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  init_encoding();
  const char* term = std::getenv("TERM");
  escapes = isatty(STDOUT_FILENO) && !(term && std::string_view(term) == "dumb");
  colors = escapes && !env_set("NO_COLOR");
  input_is_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &original_mode) == 0;
  std::atexit(end_of_run);
  for (int signal : kWayOut) handle(signal, on_way_out);
  for (int signal : kStops) handle(signal, on_stop);
  handle(SIGCONT, on_continue);
  handle(SIGWINCH, on_resize);
  std::signal(SIGPIPE, SIG_IGN);  // a screen that nobody reads any more must not end the run before it saves
  std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the save's write, which the save tells
}

char** terminal_arguments(int, char** arguments) { return arguments; }

void end_by_signal_if_asked() {
  if (!way_out) return;
  int signal = way_out;
  end_of_run();
  act_by_default(signal);
  _exit(128 + signal);  // SIGQUIT's core may not be written: the end is still that signal's
}

bool window_size(int& columns, int& lines) {
  winsize size{};
  if (!escapes || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
    return false;
  columns = size.ws_col;
  lines = size.ws_row;
  return true;
}

// A terminal emulator's window is the user's to size.
void fit_window(int, int) {}

bool flush() {
  std::string& screen = pending_screen();
  remember_last_line(screen);
  bool written = write_all(STDOUT_FILENO, screen.data(), screen.size());
  screen_written(screen.size());
  screen.clear();
  return written;
}

bool write_out(const char* data, size_t size) {
  return !output_closed && write_all(STDOUT_FILENO, data, size);
}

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
  int text = kTextColor[digits & 0xf], background = kTextColor[(digits >> 4) & 0xf] + 10;
  colors_set_size = std::snprintf(colors_set, sizeof colors_set, kColors, text, background);
  pending_screen().append(colors_set, colors_set_size);
  colors_changed = 1;
}

void wait_key() {
  if (!input_is_terminal || way_out) {
    flush();
    return;
  }
  take_mode(Mode::key_wait);
  flush();  // only now: a key pressed as soon as the prompt shows must not be echoed
  unsigned char first;
  while (wait_for_input(Mode::key_wait)) {
    ssize_t n = read(STDIN_FILENO, &first, 1);
    if (n == 1) rest_of_key(first);
    if (!read_again(n)) break;
  }
  give_mode_back();
}

bool typing_at_terminal() { return input_is_terminal; }

size_t read_typed(char* buffer, size_t size) {
  if (edits_lines()) return read_edited(buffer, size);
  Mode mode = mode_for_typing();
  take_mode(mode);  // before the prompt shows, so that what is typed at once is edited right
  flush();
  ssize_t n = 0;
  while (wait_for_input(mode)) {
    n = read(STDIN_FILENO, buffer, size);
    if (!read_again(n)) break;
    n = 0;
  }
  give_mode_back();
  return n > 0 ? n : 0;
}

long read_data(char* buffer, size_t size) {
  flush();
  if (input_closed) {
    errno = EBADF;
    return -1;
  }
  while (wait_for_input(mode_for_typing())) {
    ssize_t n = read(STDIN_FILENO, buffer, size);
    if (!read_again(n)) return n;
  }
  return 0;
}

bool asked_to_end() { return way_out != 0; }

void finish_regardless() {
  finishing = 1;
  way_out = 0;
}

bool output_at_terminal() { return isatty(STDOUT_FILENO); }
