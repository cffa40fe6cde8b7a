#include "screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The pane shows what comes through the FIFO, byte for byte: no line end is turned into CR LF.
constexpr char kPane[] = "stty -opost -echo; exec cat ";

}  // namespace

std::string TerminalScreen::tmux(const std::string& arguments) const {
  // The terminal reads UTF-8 and measures characters as a UTF-8 locale does.
  return output_of("LC_ALL=C.UTF-8 tmux -u -f /dev/null -S '" + socket_ + "' " + arguments + " 2>&1");
}

TerminalScreen::TerminalScreen(const TempDir& dir, Window window)
    : socket_(dir.file("tmux.socket")), fifo_(dir.file("screen.fifo")) {
  if (std::system("command -v tmux >/dev/null") != 0 || mkfifo(fifo_.c_str(), 0600) != 0) return;
  tmux("new-session -d -x " + std::to_string(window.columns) + " -y " + std::to_string(window.lines) + " \"" +
       kPane + fifo_ + "\"");
  tmux("set-option -g status off");
  // Opened once the pane's cat has opened it to read, and held, so that cat never sees its end.
  eventually([&] { return (feed_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK)) >= 0 || errno != ENXIO; });
  if (feed_ < 0) {
    ADD_FAILURE() << "tmux did not start: " << tmux("list-sessions");
    return;
  }
  fcntl(feed_, F_SETFL, fcntl(feed_, F_GETFL) & ~O_NONBLOCK);
  started_ = true;
}

TerminalScreen::~TerminalScreen() {
  if (feed_ >= 0) close(feed_);
  tmux("kill-server");
}

void TerminalScreen::show(std::string_view utf8) {
  if (!started_) return;
  // A title after the bytes: once the pane has it, the terminal has taken every byte before it.
  std::string mark = "shown " + std::to_string(++shown_);
  std::string bytes = std::string(utf8) + "\x1b]2;" + mark + "\x07";
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = write(feed_, bytes.data() + at, bytes.size() - at);
    ASSERT_GT(n, 0);
    at += size_t(n);
  }
  EXPECT_TRUE(eventually([&] { return tmux("display-message -p '#{pane_title}'") == mark + "\n"; }))
      << "tmux did not show the bytes";
}

void TerminalScreen::resize(Window window) {
  tmux("resize-window -x " + std::to_string(window.columns) + " -y " + std::to_string(window.lines));
}

std::vector<std::string> TerminalScreen::rows() const {
  std::string shown = tmux("capture-pane -p");
  std::vector<std::string> rows;
  for (size_t at = 0; at < shown.size();) {
    size_t end = shown.find('\n', at);
    if (end == std::string::npos) end = shown.size();
    rows.push_back(shown.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

std::string TerminalScreen::row_from(std::string_view text) const {
  std::vector<std::string> shown = rows();
  for (auto row = shown.rbegin(); row != shown.rend(); ++row)
    if (size_t at = row->find(text); at != std::string::npos) return row->substr(at);
  std::string all;
  for (const std::string& row : shown) all += row + "\n";
  ADD_FAILURE() << "no row shows \"" << text << "\"; the screen:\n" << all;
  return {};
}
