// The terminal's escape sequences, each named once: those the program writes, and the grammar of those
// that come to it (keys, a terminal's answers, what a program killed in mouse mode left on). One reader,
// EscapeReader, takes them byte by byte for the line editor, the key wait and the width of a prompt, so
// that no byte of a sequence is ever taken as text.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/codec.h"

namespace sequence {

constexpr unsigned char kEsc = 0x1B;  // begins every sequence
constexpr unsigned char kBel = 0x07;  // ends a string sequence, as xterm has it
// Cancel and substitute: each ends a sequence it comes in, which then does nothing.
constexpr unsigned char kCan = 0x18, kSub = 0x1A;

// Written by the program.
constexpr char kClear[] = "\x1b[H\x1b[2J";   // CSI H, CSI 2 J: the cursor home, the screen erased
constexpr char kColors[] = "\x1b[0;%d;%dm";  // CSI 0;T;B m: plain attributes, then text and background colour
constexpr char kOwnColors[] = "\x1b[0m";     // CSI 0 m: the terminal's own colours back
constexpr char kEraseBelow[] = "\x1b[J";     // CSI J: erases from the cursor to the end of the screen
constexpr char kCsiStart[] = "\x1b[";        // CSI, then a count and one of the moves below
// CSI n A, B, C, D: the cursor n rows up or down, n columns right or left (n left out for one).
constexpr char kUp = 'A', kDown = 'B', kRight = 'C', kLeft = 'D';

// Read: the byte after ESC that begins each kind of sequence.
constexpr unsigned char kCsi =
    '[';  // control sequence: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final
constexpr unsigned char kSs3 = 'O';  // single shift three: one final byte (the keypad's keys, F1 to F4)
// Strings, which end with BEL or ST: operating system command (a window title), device control string,
// start of string, privacy message, application program command.
constexpr unsigned char kOsc = ']', kDcs = 'P', kSos = 'X', kPm = '^', kApc = '_';
constexpr unsigned char kStringEnd = '\\';  // ESC \: string terminator (ST)
// CSI M with no parameter: an X10 mouse report, three bytes after it (button, column and row, each plus
// 32), sent by a terminal that a full-screen program left in mouse mode.
constexpr unsigned char kMouseReport = 'M';
// The final bytes of the keys that edit, after CSI or SS3. CSI n ~ is a key by its number n.
constexpr unsigned char kKeyUp = 'A', kKeyDown = 'B', kKeyRight = 'C', kKeyLeft = 'D', kKeyHome = 'H',
                        kKeyEnd = 'F', kNumberedKey = '~';
constexpr int kHomeNumbers[] = {1, 7}, kEndNumbers[] = {4, 8}, kDeleteNumber = 3;

}  // namespace sequence

// One sequence as it comes, a byte at a time after its ESC.
class EscapeReader {
 public:
  enum class Kind {
    alone,      // ESC and nothing of a sequence: the Esc key itself
    alt_key,    // ESC and one key: Alt and that key (key() is its first byte)
    control,    // a control sequence (CSI) or SS3: final() and parameter() tell which key
    string,     // OSC, DCS, SOS, PM, APC
    mouse,      // an X10 mouse report
    cut_short,  // broken off by a byte that has no place in it, by CAN or SUB, or by the wait's end
  };
  enum class Step {
    more,    // the byte belongs to the sequence, which goes on
    done,    // the byte ends it
    before,  // it ended before the byte, which is read as a key of its own
  };

  // `decode` reads the terminal's characters, so that Alt and a character takes the character whole.
  explicit EscapeReader(Decoder decode = decode_utf8) : decode_(decode) {}

  // Begins a sequence: its ESC has come.
  void start();
  Step take(unsigned char byte);
  // No further byte came in time: the sequence is what it has become.
  void stop();

  Kind kind() const { return kind_; }
  unsigned char final() const { return final_; }  // a control sequence's last byte; alt_key's key
  int parameter() const { return parameter_; }    // a control sequence's first number, 0 without one

 private:
  enum class State { escape, control, ss3, string, string_escape, mouse, alt_character };
  Step end(Kind kind, Step step);

  Decoder decode_;
  State state_ = State::escape;
  Kind kind_ = Kind::alone;
  unsigned char final_ = 0;
  int parameter_ = 0;
  bool in_first_parameter_ = true;
  bool plain_ = true;  // a control sequence with no parameter or intermediate byte so far
  int mouse_bytes_ = 0;
  char character_[4] = {};  // Alt and a character of more than one byte: its bytes so far
  size_t character_size_ = 0;
};

// The bytes of the sequence that starts `text` (whose first byte is ESC), as the reader takes them.
size_t escape_sequence_length(std::string_view text, Decoder decode);
