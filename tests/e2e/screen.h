// What a terminal shows for the bytes that the program wrote: tmux, a terminal of its own, is handed them
// in a window of a test's size and tells what its rows show. The program's echo is its own reckoning of
// the screen; this is a terminal's, to hold what was stored against.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

class TerminalScreen {
 public:
  // A terminal `window` large, its socket and files in `dir`.
  TerminalScreen(const TempDir& dir, Window window);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // False where tmux cannot be run here (say so and skip).
  bool started() const { return started_; }
  // Shows UTF-8 bytes, as written to a UTF-8 terminal, and returns once the terminal has taken them all.
  void show(std::string_view utf8);
  // The window takes a new size, rewrapping its rows as the terminal does.
  void resize(Window window);
  // The rows that the window shows, each without its trailing blanks.
  std::vector<std::string> rows() const;
  // The row that shows `text` (fails the test without one); `text` and what follows it on that row.
  std::string row_from(std::string_view text) const;

 private:
  std::string tmux(const std::string& arguments) const;

  std::string socket_, fifo_;
  int feed_ = -1;
  int shown_ = 0;
  bool started_ = false;
};
