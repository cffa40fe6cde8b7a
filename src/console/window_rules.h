// What the program decides about the window it runs in, apart from the system calls that ask and set, so
// that the decisions can be tested on any system.
#pragma once

#include <algorithm>

struct WindowSize {
  int columns = 0, lines = 0;
  constexpr bool holds(WindowSize other) const { return columns >= other.columns && lines >= other.lines; }
  constexpr bool operator==(const WindowSize&) const = default;
};

// A console whose size can be set: its window, the buffer behind it and the largest window the screen
// allows.
struct ConsoleSize {
  WindowSize window, buffer, largest;
};

// The size to set so that `needed` fits: the window widened and heightened as far as needed, never made
// smaller, and the buffer at least as large as the window. Returns `now` unchanged when the window is large
// enough already, or when the screen cannot show a window as large as needed (the small-window line then
// tells the user).
constexpr ConsoleSize fitted(ConsoleSize now, WindowSize needed) {
  if (now.window.holds(needed) || !now.largest.holds(needed)) return now;
  ConsoleSize to = now;
  to.window = {std::max(now.window.columns, needed.columns), std::max(now.window.lines, needed.lines)};
  to.buffer = {std::max(now.buffer.columns, to.window.columns), std::max(now.buffer.lines, to.window.lines)};
  return to;
}

// What the end of a run knows about the window's last moments.
struct Closing {
  unsigned console_processes = 0;  // the programs attached to the console, this one included
  bool typing_at_console = false;  // standard input is the console, so a key can be read
  bool unread_text = false;        // text was written since the user last typed or pressed a key
  bool ending_by_signal = false;   // Ctrl-C, Ctrl-Break or the window being closed
};

// A console made for this program alone (a double-click) closes with it: what was written last, such as
// why the program did not start, would be gone before it is read. Then the end waits for a key. Started
// from a shell (cmd, PowerShell, Windows Terminal: the shell shares the console) or through pipes, it
// never waits, nor when the user has asked the program to end.
constexpr bool waits_before_closing(const Closing& closing) {
  return closing.console_processes == 1 && closing.typing_at_console && closing.unread_text &&
         !closing.ending_by_signal;
}
