#include "console/line_editor.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>

#include "text/controls.h"

namespace {

constexpr size_t kHistoryLines = 100;

// The keys that edit, as their bytes.
constexpr unsigned char kCtrlA = 0x01, kCtrlB = 0x02, kCtrlD = 0x04, kCtrlE = 0x05, kCtrlF = 0x06,
                        kBackspace = 0x08, kTab = 0x09, kCtrlK = 0x0B, kCtrlN = 0x0E, kCtrlP = 0x10,
                        kCtrlU = 0x15, kCtrlW = 0x17, kEsc = 0x1B, kDel = 0x7F;

// An escape sequence longer than this is no key's.
constexpr size_t kLongestSequence = 16;

struct Range {
  char32_t first, last;
};
// The characters that a terminal shows two columns wide: East Asia's wide and full-width ones.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};
// Those that it shows on the character before them: combining marks and the like.
constexpr Range kNoWidth[] = {{0x0300, 0x036F}, {0x200B, 0x200F}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}};

bool in(std::span<const Range> ranges, char32_t code) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [code](const Range& range) { return code >= range.first && code <= range.last; });
}

// The columns of a character: by its code point on a UTF-8 terminal; on a GBK one, as many as its bytes
// for one or two of them, as such terminals show them.
int columns_of(Decoded character, bool utf8) {
  if (!utf8 && character.length <= 2) return int(character.length);
  if (in(kNoWidth, character.code)) return 0;
  return in(kWide, character.code) ? 2 : 1;
}

// Where the escape sequence at `at` ends: after ESC [, its parameters and its final byte, or after ESC and
// one byte.
size_t after_escape(std::string_view text, size_t at) {
  if (at + 1 < text.size() && text[at + 1] == '[') {
    at += 2;
    while (at < text.size() && (text[at] < 0x40 || text[at] > 0x7E)) ++at;
    return std::min(at + 1, text.size());
  }
  return std::min(at + 2, text.size());
}

void append_move(int count, char direction, std::string& echo) {
  if (count <= 0) return;
  echo += "\x1b[";
  if (count > 1) echo += std::to_string(count);
  echo += direction;
}

}  // namespace

void LineEditor::start(std::string_view prompt, int columns, Decoder decode, size_t room) {
  decode_ = decode;
  columns_ = std::max(columns, 2);
  room_ = room;
  bytes_.clear();
  glyphs_.clear();
  cursor_ = 0;
  pending_.clear();
  line_.clear();
  recalled_ = history_.size();
  // The prompt's width: what follows its last line break, escape sequences taking no room.
  prompt_width_ = 0;
  for (size_t at = 0; at < prompt.size();) {
    auto c = static_cast<unsigned char>(prompt[at]);
    if (c == kEsc) {
      at = after_escape(prompt, at);
      continue;
    }
    Read read = read_glyph(prompt.substr(at));
    if (c == '\n' || c == '\r')
      prompt_width_ = 0;
    else if (read.cut_short)
      ++prompt_width_;  // shown as one '?'
    else if (!read.control)
      prompt_width_ += read.glyph.width;
    at += read.cut_short ? 1 : read.glyph.bytes;
  }
  shown_ = drawn_end_ = {prompt_width_ / columns_, prompt_width_ % columns_};
}

LineEditor::Step LineEditor::take(unsigned char byte, std::string& echo) {
  if (pending_.empty()) return key(byte, echo);
  pending_ += char(byte);
  if (pending_[0] == char(kEsc)) return escape_sequence(echo);
  return character(echo);
}

LineEditor::Step LineEditor::no_more() {
  pending_.clear();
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
    case kEsc: pending_ = char(byte); return Step::soon;
    default:
      if (byte < 0x20) return Step::more;  // other control keys do nothing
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

LineEditor::Step LineEditor::escape_sequence(std::string& echo) {
  auto second = static_cast<unsigned char>(pending_[1]);
  if (second != '[' && second != 'O') {  // Esc, then a key of its own (Alt and a key): Esc does nothing
    pending_.clear();
    return take(second, echo);
  }
  if (pending_.size() == 2) return Step::soon;
  auto last = static_cast<unsigned char>(pending_.back());
  bool whole = second == 'O' || (last >= 0x40 && last <= 0x7E);
  if (!whole) {
    if (pending_.size() < kLongestSequence) return Step::soon;
    pending_.clear();
    return Step::more;
  }
  // The first parameter tells the keys that end in '~': 1 and 7 Home, 4 and 8 End, 3 Delete.
  int parameter = second == '[' ? std::atoi(pending_.c_str() + 2) : 0;
  pending_.clear();
  switch (last) {
    case 'D': cursor_ -= cursor_ > 0; break;
    case 'C': cursor_ += cursor_ < glyphs_.size(); break;
    case 'H': cursor_ = 0; break;
    case 'F': cursor_ = glyphs_.size(); break;
    case 'A': recall(-1, echo); return Step::more;
    case 'B': recall(1, echo); return Step::more;
    case '~':
      if (parameter == 1 || parameter == 7) cursor_ = 0;
      if (parameter == 4 || parameter == 8) cursor_ = glyphs_.size();
      if (parameter == 3 && cursor_ < glyphs_.size()) erase(cursor_, cursor_ + 1, echo);
      break;
    default: return Step::more;  // a function key, and every other one: nothing
  }
  move_to(cursor_place(), echo);
  return Step::more;
}

LineEditor::Read LineEditor::read_glyph(std::string_view bytes) const {
  Decoded character = decode_(bytes);
  if (character.length == 0) return {{1, 1, false}, false, false};
  if (character.length > bytes.size()) return {{}, false, true};
  bool control = is_control(character.code);
  return {{character.length, columns_of(character, decode_ == decode_utf8), true}, control, false};
}

LineEditor::Step LineEditor::character(std::string& echo) {
  Read read = read_glyph(pending_);
  if (read.cut_short) return Step::more;  // more of it is still to come
  std::string bytes = pending_.substr(0, read.glyph.bytes), rest = pending_.substr(read.glyph.bytes);
  pending_.clear();
  if (!read.control) insert(bytes, read.glyph, echo);  // a C1 control is no text either
  // After a byte that starts no character, the bytes that came with it are keys again.
  Step step = Step::more;
  for (char c : rest) step = take(static_cast<unsigned char>(c), echo);
  return step;
}

void LineEditor::insert(std::string_view bytes, Glyph glyph, std::string& echo) {
  if (bytes_.size() + bytes.size() + 1 > room_) return;  // the line is full: its Enter still fits
  bytes_.insert(offset(cursor_), bytes);
  if (glyph.width == 0 && cursor_ > 0) {  // a combining mark belongs to the character before it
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
    glyphs_.push_back(glyph);
    at += glyph.bytes;
  }
  cursor_ = glyphs_.size();
  draw_from(0, echo);
}

LineEditor::Step LineEditor::finish(std::string& echo) {
  std::string broken;
  broken.swap(pending_);  // a character cut short by the Enter: each of its bytes is none
  for (char c : broken) insert(std::string(1, c), {1, 1, false}, echo);
  move_to(place_of(glyphs_.size()), echo);
  echo += '\n';  // the terminal's own line end, as for every line the program writes
  if (!bytes_.empty() && (history_.empty() || history_.back() != bytes_)) {
    if (history_.size() == kHistoryLines) history_.erase(history_.begin());
    history_.push_back(bytes_);
  }
  line_ = bytes_ + '\n';
  return Step::line;
}

void LineEditor::redraw(std::string& echo) {
  shown_ = drawn_end_ = {prompt_width_ / columns_, prompt_width_ % columns_};
  draw_from(0, echo);
}

size_t LineEditor::offset(size_t glyph) const {
  size_t at = 0;
  for (size_t i = 0; i < glyph; ++i) at += glyphs_[i].bytes;
  return at;
}

LineEditor::Place LineEditor::place_of(size_t glyph) const {
  Place place{prompt_width_ / columns_, prompt_width_ % columns_};
  for (size_t i = 0; i < glyph; ++i) {
    int width = glyphs_[i].width;
    if (width == 2 && place.column == columns_ - 1) place = {place.row + 1, 0};  // it wraps whole
    place.column += width;
    if (place.column >= columns_) place = {place.row + 1, place.column - columns_};
  }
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
  append_move(shown_.row - to.row, 'A', echo);
  append_move(to.row - shown_.row, 'B', echo);
  append_move(shown_.column - to.column, 'D', echo);
  append_move(to.column - shown_.column, 'C', echo);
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
    if (g.is_character)
      echo.append(bytes_, at, g.bytes);
    else
      echo += '?';
    at += g.bytes;
  }
  Place end = place_of(glyphs_.size());
  // A line that fills its last row leaves the cursor waiting at that row's end: it goes to the next.
  if (end.column == 0 && glyph < glyphs_.size() && end.row > place.row) echo += " \r";
  shown_ = end;
  if (std::pair(drawn_end_.row, drawn_end_.column) > std::pair(end.row, end.column))
    echo += "\x1b[J";  // what the line held beyond its end
  drawn_end_ = end;
  move_to(cursor_place(), echo);
}
