/*
 * Recognises one terminal escape sequence at a time with a state machine fed the bytes after its
 * ESC. start() clears what the last sequence left, and take() then moves between states until it
 * answers done or before. The two differ in who owns the last byte: after before, the caller must
 * read that byte again as input of its own. escape_sequence_length() runs the same machine over
 * text already in memory.
 */
#include "console/sequences.h"

#include <algorithm>

using namespace sequence;

namespace {

constexpr int kLargestParameter = 9999;  // a number past any key's

bool is_parameter(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void EscapeReader::start() {
  state_ = State::escape;
  kind_ = Kind::alone;
  final_ = 0;
  parameter_ = 0;
  in_first_parameter_ = plain_ = true;
  mouse_bytes_ = 0;
  character_size_ = 0;
}

EscapeReader::Step EscapeReader::end(Kind kind, Step step) {
  kind_ = kind;
  return step;
}

EscapeReader::Step EscapeReader::take(unsigned char byte) {
  switch (state_) {
    case State::escape:
      switch (byte) {
        case kCsi: state_ = State::control; return Step::more;
        case kSs3: state_ = State::ss3; return Step::more;
        case kOsc:
        case kDcs:
        case kSos:
        case kPm:
        case kApc: state_ = State::string; return Step::more;
        default: break;
      }
      // Enter after Esc, for example, ends the sequence as a lone Esc and still counts as Enter.
      if (byte < 0x20) return end(Kind::alone, Step::before);  // Esc, then a control key of its own
      final_ = byte;
      if (byte < 0x80) return end(Kind::alt_key, Step::done);
      state_ = State::alt_character;
      [[fallthrough]];
    case State::alt_character: {
      character_[character_size_++] = char(byte);
      Decoded character = decode_({character_, character_size_});
      if (character.length > character_size_ && character_size_ < sizeof character_) return Step::more;
      // A later byte that breaks the character is handed back, while final_ keeps the first byte.
      if (character.length == 0 && character_size_ > 1) return end(Kind::alt_key, Step::before);
      return end(Kind::alt_key, Step::done);  // a whole character, or a byte that starts none
    }
    case State::control:
    case State::ss3:
      if (is_parameter(byte)) {
        // In "1;5C" the ';' closes the first number, so parameter_ stays 1 and the 5 is dropped.
        // The cap keeps endless digits from overflowing the int.
        if (byte >= '0' && byte <= '9' && in_first_parameter_)
          parameter_ = std::min(parameter_ * 10 + (byte - '0'), kLargestParameter);
        else
          in_first_parameter_ = false;
        plain_ = false;
        return Step::more;
      }
      if (is_intermediate(byte)) {
        in_first_parameter_ = plain_ = false;
        return Step::more;
      }
      // CAN and SUB are swallowed with the broken sequence; another misplaced byte, such as a line
      // break or a new ESC, is handed back.
      if (!is_final(byte))
        return end(Kind::cut_short, byte == kCan || byte == kSub ? Step::done : Step::before);
      final_ = byte;
      if (state_ == State::control && plain_ && byte == kMouseReport) {
        state_ = State::mouse;
        return Step::more;
      }
      return end(Kind::control, Step::done);
    case State::mouse:  // any three bytes
      // Their values go unchecked, since a coordinate may look like a control or final byte.
      return ++mouse_bytes_ < 3 ? Step::more : end(Kind::mouse, Step::done);
    case State::string:
      if (byte == kBel) return end(Kind::string, Step::done);
      if (byte == kCan || byte == kSub) return end(Kind::cut_short, Step::done);
      if (byte == kEsc) state_ = State::string_escape;
      return Step::more;
    case State::string_escape:
      if (byte == kStringEnd) return end(Kind::string, Step::done);
      // ESC and anything else ends the string and begins a sequence of its own, which goes on from here.
      start();
      // Recurses once at most, because start() has put the state back to escape.
      return take(byte);
  }
  return Step::done;
}

void EscapeReader::stop() {
  // Still in the first state, nothing followed ESC, so the kind stays alone.
  if (state_ != State::escape) kind_ = Kind::cut_short;
}

size_t escape_sequence_length(std::string_view text, Decoder decode) {
  EscapeReader reader(decode);
  reader.start();
  for (size_t at = 1; at < text.size(); ++at) {
    EscapeReader::Step step = reader.take(static_cast<unsigned char>(text[at]));
    if (step == EscapeReader::Step::done) return at + 1;
    if (step == EscapeReader::Step::before) return at;
  }
  // The text ran out inside the sequence, so all of it belongs to it.
  return text.size();
}
