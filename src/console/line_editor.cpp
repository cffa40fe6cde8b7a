#include "console/line_editor.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>

#include "text/columns.h"
#include "text/controls.h"

namespace {

constexpr size_t kHistoryLines = 100;

// The line and paragraph separators, which no terminal draws: no text of a line, as controls are not.
constexpr char32_t kLineSeparator = 0x2028, kParagraphSeparator = 0x2029;

using namespace sequence;

// The keys that edit, as their bytes.
constexpr unsigned char kCtrlA = 0x01, kCtrlB = 0x02, kCtrlD = 0x04, kCtrlE = 0x05, kCtrlF = 0x06,
                        kBackspace = 0x08, kTab = 0x09, kCtrlK = 0x0B, kCtrlN = 0x0E, kCtrlP = 0x10,
                        kCtrlU = 0x15, kCtrlW = 0x17, kDel = 0x7F;
// The keys that Alt edits with, as the byte after ESC: readline's word motions.
constexpr unsigned char kWordBack = 'b', kWordForward = 'f', kEraseWordForward = 'd', kEraseWordBack = kDel;

// The columns of a character: on a GBK terminal as many as its bytes for one or two of them, as such
// terminals show them; otherwise by the program's width table, a combining mark taking none.
int columns_of(Decoded character, bool utf8) {
  if (!utf8 && character.length <= 2) return int(character.length);
  return code_columns(character.code);
}

// Where the terminal's cursor goes after a glyph `width` columns wide: one that does not fit at the end of
// a row goes whole to the next, as the terminal puts it.
template <class Place>
void advance(int width, int columns, Place& place) {
  if (width == 2 && place.column == columns - 1) place = {place.row + 1, 0};
  place.column += width;
  if (place.column >= columns) place = {place.row + 1, place.column - columns};
}

void append_move(int count, char direction, std::string& echo) {
  if (count <= 0) return;
  echo += kCsiStart;
  if (count > 1) echo += std::to_string(count);
  echo += direction;
}

}  // namespace

void LineEditor::start(std::string_view prompt, int columns, Decoder decode, size_t room) {
  decode_ = decode;
  escape_ = EscapeReader(decode);
  in_escape_ = false;
  room_ = room;
  bytes_.clear();
  glyphs_.clear();
  cursor_ = 0;
  pending_.clear();
  line_.clear();
  recalled_ = history_.size();
  size_t line_break = prompt.rfind('\n');
  prompt_ = line_break == std::string_view::npos ? prompt : prompt.substr(line_break + 1);
  wrap_at(columns);
  shown_ = drawn_end_ = prompt_end_;
}

// Where the prompt leaves the cursor, from the start of its row: its glyphs wrapped as the terminal wraps
// them, escape sequences taking no room.
LineEditor::Place LineEditor::prompt_end() const {
  Place place{0, 0};
  for (size_t at = 0; at < prompt_.size();) {
    auto c = static_cast<unsigned char>(prompt_[at]);
    if (c == kEsc) {
      at += escape_sequence_length(std::string_view(prompt_).substr(at), decode_);
      continue;
    }
    Read read = read_glyph(std::string_view(prompt_).substr(at));
    if (c == '\r')
      place.column = 0;
    else if (read.cut_short)
      advance(1, columns_, place);  // shown as one '?'
    else if (!read.control)
      advance(read.glyph.width, columns_, place);
    at += read.cut_short ? 1 : read.glyph.bytes;
  }
  return place;
}

LineEditor::Step LineEditor::take(unsigned char byte, std::string& echo) {
  if (in_escape_) {
    EscapeReader::Step step = escape_.take(byte);
    if (step == EscapeReader::Step::more) return Step::soon;
    in_escape_ = false;
    escape_sequence(echo);
    if (step == EscapeReader::Step::done) return Step::more;
    // It ended before this byte, which is a key of its own.
  }
  if (!pending_.empty()) {
    pending_ += char(byte);
    return character(echo);
  }
  return key(byte, echo);
}

LineEditor::Step LineEditor::no_more() {
  escape_.stop();  // what it has become does nothing: the Esc key alone, or a sequence cut short
  in_escape_ = false;
  return Step::more;
}

LineEditor::Step LineEditor::key(unsigned char byte, std::string& echo) {
  switch (byte) {
    case '\r':
    case '\n': return finish(echo);
    case kDel:
    case kBackspace:
      if (cursor_ > 0) erase(cursor_ - 1, cursor_, echo);
      return Step::more;
    case kCtrlD:
      if (glyphs_.empty()) return Step::end;
      if (cursor_ < glyphs_.size()) erase(cursor_, cursor_ + 1, echo);
      return Step::more;
    case kCtrlA: cursor_ = 0; break;
    case kCtrlE: cursor_ = glyphs_.size(); break;
    case kCtrlB: cursor_ -= cursor_ > 0; break;
    case kCtrlF: cursor_ += cursor_ < glyphs_.size(); break;
    case kCtrlK: erase(cursor_, glyphs_.size(), echo); return Step::more;
    case kCtrlU: erase(0, cursor_, echo); return Step::more;
    case kCtrlW: {
      size_t start = cursor_;
      auto blank_before = [&] { return bytes_[offset(start) - 1] == ' '; };
      while (start > 0 && blank_before()) --start;
      while (start > 0 && !blank_before()) --start;
      erase(start, cursor_, echo);
      return Step::more;
    }
    case kCtrlP: recall(-1, echo); return Step::more;
    case kCtrlN: recall(1, echo); return Step::more;
    case kTab: insert(" ", {1, 1, true}, echo); return Step::more;  // a blank like any other
    case kEsc:
      escape_.start();
      in_escape_ = true;
      return Step::soon;
    default:
      if (byte < 0x20) return Step::more;  // other control keys, the zero byte too, do nothing
      if (byte < 0x80) {
        insert(std::string(1, char(byte)), {1, 1, true}, echo);
      } else {
        pending_ = char(byte);
        return character(echo);
      }
      return Step::more;
  }
  move_to(cursor_place(), echo);
  return Step::more;
}

void LineEditor::escape_sequence(std::string& echo) {
  if (escape_.kind() == EscapeReader::Kind::control) control_key(echo);
  if (escape_.kind() == EscapeReader::Kind::alt_key) alt_key(echo);
  // Every other sequence does nothing: the Esc key alone, a string, a mouse report, one cut short.
}

void LineEditor::control_key(std::string& echo) {
  int number = escape_.parameter();
  auto one_of = [number](std::span<const int> numbers) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
  };
  switch (escape_.final()) {
    case kKeyLeft: cursor_ -= cursor_ > 0; break;
    case kKeyRight: cursor_ += cursor_ < glyphs_.size(); break;
    case kKeyHome: cursor_ = 0; break;
    case kKeyEnd: cursor_ = glyphs_.size(); break;
    case kKeyUp: recall(-1, echo); return;
    case kKeyDown: recall(1, echo); return;
    case kNumberedKey:
      if (one_of(kHomeNumbers)) cursor_ = 0;
      if (one_of(kEndNumbers)) cursor_ = glyphs_.size();
      if (number == kDeleteNumber && cursor_ < glyphs_.size()) erase(cursor_, cursor_ + 1, echo);
      break;
    default: return;  // a function key, and every other one: nothing
  }
  move_to(cursor_place(), echo);
}

void LineEditor::alt_key(std::string& echo) {
  switch (escape_.final()) {
    case kWordBack: cursor_ = word_start(); break;
    case kWordForward: cursor_ = word_end(); break;
    case kEraseWordForward: erase(cursor_, word_end(), echo); return;
    case kEraseWordBack: erase(word_start(), cursor_, echo); return;
    default: return;  // Alt and any other key: nothing
  }
  move_to(cursor_place(), echo);
}

// Words, for Alt's keys, are letters and digits, every character beyond ASCII counting as a letter.
bool LineEditor::in_word(size_t glyph) const {
  if (!glyphs_[glyph].is_character) return false;
  auto first = static_cast<unsigned char>(bytes_[offset(glyph)]);
  return first >= 0x80 || (first >= '0' && first <= '9') || ((first | 0x20) >= 'a' && (first | 0x20) <= 'z');
}

size_t LineEditor::word_start() const {
  size_t at = cursor_;
  while (at > 0 && !in_word(at - 1)) --at;
  while (at > 0 && in_word(at - 1)) --at;
  return at;
}

size_t LineEditor::word_end() const {
  size_t at = cursor_;
  while (at < glyphs_.size() && !in_word(at)) ++at;
  while (at < glyphs_.size() && in_word(at)) ++at;
  return at;
}

// A character of no column (a combining mark) belongs to the glyph before `at`, where there is one, as
// the terminal draws it there: the keys move over and erase both as one.
bool LineEditor::joins(Glyph glyph, size_t at) { return glyph.width == 0 && at > 0; }

LineEditor::Read LineEditor::read_glyph(std::string_view bytes) const {
  Decoded character = decode_(bytes);
  if (character.length == 0) return {{1, 1, false}, false, false};
  if (character.length > bytes.size()) return {{}, false, true};
  bool control =
      is_control(character.code) || character.code == kLineSeparator || character.code == kParagraphSeparator;
  return {{character.length, columns_of(character, decode_ == decode_utf8), true}, control, false};
}

LineEditor::Step LineEditor::character(std::string& echo) {
  Read read = read_glyph(pending_);
  if (read.cut_short) return Step::more;  // more of it is still to come
  std::string bytes = pending_.substr(0, read.glyph.bytes), rest = pending_.substr(read.glyph.bytes);
  pending_.clear();
  if (!read.glyph.is_character)
    insert({&kNotCharacter, 1}, read.glyph, echo);
  else if (!read.control)  // a C1 control or a separator is no text either
    insert(bytes, read.glyph, echo);
  // After a byte that starts no character, the bytes that came with it are keys again.
  Step step = Step::more;
  for (char c : rest) step = take(static_cast<unsigned char>(c), echo);
  return step;
}

void LineEditor::insert(std::string_view bytes, Glyph glyph, std::string& echo) {
  if (bytes_.size() + bytes.size() + 1 > room_) return;  // the line is full: its Enter still fits
  bytes_.insert(offset(cursor_), bytes);
  if (joins(glyph, cursor_)) {
    glyphs_[cursor_ - 1].bytes += bytes.size();
    draw_from(cursor_ - 1, echo);
    return;
  }
  glyphs_.insert(glyphs_.begin() + std::ptrdiff_t(cursor_), glyph);
  ++cursor_;
  draw_from(cursor_ - 1, echo);
}

void LineEditor::erase(size_t from, size_t to, std::string& echo) {
  if (from == to) return;
  size_t first = offset(from);
  bytes_.erase(first, offset(to) - first);
  glyphs_.erase(glyphs_.begin() + std::ptrdiff_t(from), glyphs_.begin() + std::ptrdiff_t(to));
  cursor_ = from;
  draw_from(from, echo);
}

void LineEditor::recall(int step, std::string& echo) {
  size_t next = recalled_ + step;
  if (history_.empty() || next > history_.size()) return;  // before the first line, or after the last
  if (recalled_ == history_.size()) typed_ = bytes_;
  recalled_ = next;
  std::string_view text = recalled_ == history_.size() ? typed_ : history_[recalled_];
  cursor_ = 0;
  move_to(place_of(0), echo);
  bytes_ = text;
  glyphs_.clear();
  for (size_t at = 0; at < bytes_.size();) {
    Read read = read_glyph(std::string_view(bytes_).substr(at));
    Glyph glyph = read.cut_short ? Glyph{1, 1, false} : read.glyph;
    if (joins(glyph, glyphs_.size()))
      glyphs_.back().bytes += glyph.bytes;
    else
      glyphs_.push_back(glyph);
    at += glyph.bytes;
  }
  cursor_ = glyphs_.size();
  draw_from(0, echo);
}

LineEditor::Step LineEditor::finish(std::string& echo) {
  size_t broken = pending_.size();  // a character cut short by the Enter: each of its bytes is none
  pending_.clear();
  for (size_t i = 0; i < broken; ++i) insert({&kNotCharacter, 1}, {1, 1, false}, echo);
  move_to(place_of(glyphs_.size()), echo);
  echo += '\n';  // the terminal's own line end, as for every line the program writes
  if (!bytes_.empty() && (history_.empty() || history_.back() != bytes_)) {
    if (history_.size() == kHistoryLines) history_.erase(history_.begin());
    history_.push_back(bytes_);
  }
  line_ = bytes_ + '\n';
  return Step::line;
}

void LineEditor::wrap_at(int columns) {
  columns_ = std::max(columns, 2);
  prompt_end_ = prompt_end();
}

void LineEditor::redraw(int columns, std::string& echo) {
  wrap_at(columns);
  shown_ = drawn_end_ = prompt_end_;
  draw_from(0, echo);
}

void LineEditor::resize(int columns, std::string& echo) {
  wrap_at(columns);
  echo += '\r';
  append_move(cursor_place().row, kUp, echo);  // the prompt's first row, as the rows wrap now
  echo += kEraseBelow;
  echo += prompt_;
  shown_ = drawn_end_ = prompt_end_;
  draw_from(0, echo);
}

size_t LineEditor::offset(size_t glyph) const {
  size_t at = 0;
  for (size_t i = 0; i < glyph; ++i) at += glyphs_[i].bytes;
  return at;
}

LineEditor::Place LineEditor::place_of(size_t glyph) const {
  Place place = prompt_end_;
  for (size_t i = 0; i < glyph; ++i) advance(glyphs_[i].width, columns_, place);
  return place;
}

// Where the cursor shows: on its character, which a wrap may have taken to the next row.
LineEditor::Place LineEditor::cursor_place() const {
  Place place = place_of(cursor_);
  if (cursor_ < glyphs_.size() && glyphs_[cursor_].width == 2 && place.column == columns_ - 1)
    place = {place.row + 1, 0};
  return place;
}

// Relative moves only: the prompt before the line is never written over, whatever its width.
void LineEditor::move_to(Place to, std::string& echo) {
  append_move(shown_.row - to.row, kUp, echo);
  append_move(to.row - shown_.row, kDown, echo);
  append_move(shown_.column - to.column, kLeft, echo);
  append_move(to.column - shown_.column, kRight, echo);
  shown_ = to;
}

void LineEditor::draw_from(size_t glyph, std::string& echo) {
  Place place = place_of(glyph);
  move_to(place, echo);
  size_t at = offset(glyph);
  int column = place.column;
  for (size_t i = glyph; i < glyphs_.size(); ++i) {
    const Glyph& g = glyphs_[i];
    if (g.width == 2 && column == columns_ - 1) {  // it wraps whole: the last column stays blank
      echo += ' ';
      column = 0;
    }
    column += g.width;
    if (column >= columns_) column -= columns_;
    if (g.is_character) {
      echo.append(bytes_, at, g.bytes);
    } else {
      echo += '?';
      echo.append(bytes_, at + 1, g.bytes - 1);  // the marks on it
    }
    at += g.bytes;
  }
  Place end = place_of(glyphs_.size());
  // A line that fills its last row leaves the cursor waiting at that row's end: it goes to the next.
  if (end.column == 0 && glyph < glyphs_.size() && end.row > place.row) echo += " \r";
  shown_ = end;
  if (std::pair(drawn_end_.row, drawn_end_.column) > std::pair(end.row, end.column))
    echo += kEraseBelow;  // what the line held beyond its end
  drawn_end_ = end;
  move_to(cursor_place(), echo);
}
