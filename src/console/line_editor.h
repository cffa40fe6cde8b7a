// The editing of one typed line at a terminal, in the terminal's own bytes: keys move over and erase
// whole characters, and nothing but characters enters the line. It only says what the terminal is to
// show; the platform reads the keys and writes the echo.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/sequences.h"
#include "text/codec.h"

class LineEditor {
 public:
  enum class Step {
    more,  // the line goes on: the next byte may take its time
    soon,  // inside an escape sequence: its next byte is waited for a while, or the sequence ends
    line,  // the line is finished (Enter): line() holds it
    end,   // the input ended (Ctrl-D on an empty line)
  };

  // Starts a line of at most `room` bytes after `prompt`, what the cursor's row shows before it (the
  // terminal's bytes, colours and all), in a window `columns` wide, reading characters by `decode`.
  void start(std::string_view prompt, int columns, Decoder decode, size_t room);

  // Takes one typed byte; appends to `echo` what the terminal is to show for it.
  Step take(unsigned char byte, std::string& echo);
  // No byte came in time after Step::soon: the sequence ends as it is, and does nothing.
  Step no_more();

  // Draws the whole line again after the prompt, which the terminal has just shown again at the start of
  // a row, in a window now `columns` wide.
  void redraw(int columns, std::string& echo);
  // The window is now `columns` wide: the prompt and the line are drawn again from the prompt's first row,
  // where the terminal, which wraps its rows anew for the width, has taken them.
  void resize(int columns, std::string& echo);

  // The finished line as it was shown: its characters in the terminal's bytes, each glyph shown as '?'
  // as kNotCharacter, and the line break at its end after Step::line.
  const std::string& line() const { return line_; }

  // The byte that stands in the line for a typed byte that is no character: it starts none and ends none
  // in any of the terminal's encodings, so that the conversion shows and tells it as one '?' whatever
  // stands beside it, and no bytes shown apart ever join into a character.
  static constexpr char kNotCharacter = '\xff';

 private:
  // A character of the line as the terminal shows it.
  struct Glyph {
    size_t bytes;
    int width;          // in columns
    bool is_character;  // false: a typed byte that is none, shown as '?' (with any marks on it)
  };
  struct Place {
    int row, column;  // from the start of the prompt's row
  };

  // The first glyph of some bytes: a character, or a byte that starts none; or nothing yet while the
  // character is cut short.
  struct Read {
    Glyph glyph;
    bool control;  // a C1 control or a separator of lines, which is no text
    bool cut_short;
  };
  Read read_glyph(std::string_view bytes) const;
  static bool joins(Glyph glyph, size_t at);
  Place prompt_end() const;
  // The rows wrap at `columns` (two at least), and where the prompt ends follows them.
  void wrap_at(int columns);

  Step key(unsigned char byte, std::string& echo);
  void escape_sequence(std::string& echo);  // the one that has just ended
  void control_key(std::string& echo);
  void alt_key(std::string& echo);
  Step character(std::string& echo);
  bool in_word(size_t glyph) const;
  size_t word_start() const;  // before the cursor
  size_t word_end() const;    // after it
  void insert(std::string_view bytes, Glyph glyph, std::string& echo);
  void erase(size_t from, size_t to, std::string& echo);  // the glyphs from `from` to before `to`
  void recall(int step, std::string& echo);
  Step finish(std::string& echo);

  size_t offset(size_t glyph) const;
  Place place_of(size_t glyph) const;  // where the glyph before it ends
  Place cursor_place() const;
  void move_to(Place to, std::string& echo);
  void draw_from(size_t glyph, std::string& echo);

  Decoder decode_ = decode_utf8;
  int columns_ = 80;
  std::string prompt_;
  Place prompt_end_{0, 0};  // where the prompt leaves the cursor
  size_t room_ = 0;
  std::string bytes_;
  std::vector<Glyph> glyphs_;
  size_t cursor_ = 0;      // the glyph that the cursor stands before
  Place shown_{0, 0};      // where the terminal's cursor is
  Place drawn_end_{0, 0};  // where what the terminal shows of the line ends
  std::string pending_;    // the start of a character
  EscapeReader escape_;
  bool in_escape_ = false;
  std::string line_;
  std::vector<std::string> history_;  // the session's lines, oldest first
  size_t recalled_ = 0;               // the history line shown; history_.size() for the line being typed
  std::string typed_;                 // the line being typed, while a history line is shown
};
