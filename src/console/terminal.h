// The terminal: the program's only way to the screen and the keyboard. Text goes out through `out`,
// converted to the terminal's encoding, and is written at once when the program is about to wait.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <span>

// The printf that the formats below follow: C99's, which the Windows build takes from mingw-w64's own
// run-time (__USE_MINGW_ANSI_STDIO) rather than the system's older one.
#ifdef _WIN32
#define QINGTONG_PRINTF gnu_printf
#else
#define QINGTONG_PRINTF printf
#endif

// Sets up encoding, escapes and the restoring of the terminal at every way out. Call once, first.
void init_terminal();

// A signal that ends a run (Ctrl-C, a hang-up, a kill) only ends the input: every screen leaves the way it
// does at the end of input, so that what the table holds is saved. Then this gives the terminal back and
// ends the process by that signal; it returns when no such signal came.
void end_by_signal_if_asked();

// The size of the terminal window that the screens show in; false without one (a pipe, TERM=dumb).
bool window_size(int& columns, int& lines);

// Makes the window at least this large where the terminal lets its size be set (the Windows console, not
// Windows Terminal), and gives it its old size back at the end; elsewhere it does nothing.
void fit_window(int columns, int lines);

// The program's arguments in the terminal's encoding, as from_terminal takes them: as given on POSIX; on
// Windows from the wide command line, so that no character is lost to the ANSI code page.
char** terminal_arguments(int count, char** arguments);

void out(const char* gbk, size_t size);
inline void out(const char* gbk) { out(gbk, std::strlen(gbk)); }
// The lines of a screen, in order.
inline void out_lines(std::span<const char* const> lines) {
  for (const char* line : lines) out(line);
}
// printf-style output of one formatted line of GBK text (at most 511 bytes).
[[gnu::format(QINGTONG_PRINTF, 1, 2)]] void outf(const char* format, ...);

// Writes what has been gathered for the screen; false when not all of it could be written.
bool flush();

// Runs `task` once, as soon as the first screen has been written: work that need not hold it up.
void after_first_screen(void (*task)());

// Writes bytes to standard output as they are, at once: data, not screen text. False when not all of them
// could be written.
bool write_out(const char* data, size_t size);

// Writes a line of GBK text to standard error at once, converted like the screen.
void out_error(const char* gbk);
// printf-style, as out_error, of one line of at most 1023 bytes.
[[gnu::format(QINGTONG_PRINTF, 1, 2)]] void out_errorf(const char* format, ...);
[[gnu::format(QINGTONG_PRINTF, 1, 0)]] void out_errorv(const char* format, va_list arguments);

// Clears the screen and puts the cursor at its top left.
void clear_screen();

// Sets the colours of what follows: `digits` as 0xBT, B the background and T the text, each a colour of the
// 16-colour console palette (0 black, 1 blue, ... 9 light blue, ... F bright white).
void set_colors(unsigned digits);

// Waits for one key press at the terminal, without echo, and takes all the bytes that the press sends. It
// reads the keyboard, not what is left of a typed line; without a terminal it returns at once.
void wait_key();

// True when standard input is a terminal that a person types at.
bool typing_at_terminal();

// Reads at most `size` typed bytes from standard input (flushing the screen first); 0 at the end of input.
size_t read_typed(char* buffer, size_t size);

// Reads at most `size` bytes of data from standard input, as they are: 0 at the end of input or once a
// way-out signal has come, -1 when the input cannot be read (errno tells why; EBADF: it is closed).
long read_data(char* buffer, size_t size);

// True once a way-out signal (or on Windows Ctrl-C, the closing window) has asked the run to end.
bool asked_to_end();

// From here on the run ends as it would without a way-out signal: one that came is forgotten, and later
// ones are ignored (but for the closing of a Windows window, which the system ends). For work done past
// undoing, that has only to tell so.
void finish_regardless();

// True when standard output is a terminal (or the Windows console).
bool output_at_terminal();
