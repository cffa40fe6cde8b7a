// The reads by scanf rules over random input: integers ("%d" and "%16d"), words and Y/N answers. The
// scanning functions run on a memory source that hands the text out in small chunks, so that items cross
// refills, and each result is checked against what was taken. The same answers must then come from the
// console reads on standard input, which convert the typed bytes as a UTF-8 terminal's and leave out the
// control characters.
//
// Input: one byte for the chunk size, eight bytes of reads to make (used in turn), then the typed text.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/encoding.h"
#include "console/read.h"
#include "fuzz_support.h"
#include "text/characters.h"
#include "text/controls.h"
#include "text/scan.h"

namespace {

// What one read asks for: its kind, the width of a number, the room of a word (the rooms of the record
// fields and of a typed key).
struct Read {
  enum Kind { number, word, yes_no } kind;
  int width;
  size_t room;
};

Read decode(uint8_t b) {
  constexpr size_t kRooms[] = {10, 6, 15, 21, 64};
  return {Read::Kind(b % 3), (b / 3) % 2 ? 16 : 0, kRooms[(b / 6) % 5]};
}

// What a read gave, as a screen sees it.
struct Answer {
  Scan result;
  int value;
  std::string word;
  int flag;
  bool operator==(const Answer&) const = default;
};

constexpr int kUntouched = 0x5a5a5a5a;  // a value no read stores by chance
constexpr int kFlagBefore = 2;          // neither yes nor no, so that every change shows

// The typed text, handed out `chunk` bytes at a time.
struct ChunkedSource : Source {
  const std::string* text;
  size_t chunk;
  size_t given = 0;

  ChunkedSource(const std::string& t, size_t c) : text(&t), chunk(c) {
    refill = [](Source& source) {
      auto& self = static_cast<ChunkedSource&>(source);
      if (self.given == self.text->size()) return false;
      size_t n = std::min(self.chunk, self.text->size() - self.given);
      self.pos = self.text->data() + self.given;
      self.end = self.pos + n;
      self.given += n;
      return true;
    };
  }
  size_t taken() const { return given - (end - pos); }
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

std::string without_leading_space(std::string text) {
  size_t at = 0;
  while (at < text.size() && is_scan_space(static_cast<unsigned char>(text[at]))) ++at;
  return text.substr(at);
}

// The scanned number against what it took: an optional sign and digits, no more than the width, all the
// digits there were, and the value they stand for when it fits 32 bits.
void check_number(Scan result, int value, const std::string& item, int width, int next) {
  if (result == Scan::end) FUZZ_CHECK(item.empty() && next < 0);
  if (result != Scan::ok) FUZZ_CHECK(value == kUntouched);
  if (result == Scan::end) return;
  size_t digits_at = !item.empty() && (item[0] == '+' || item[0] == '-');
  size_t digits = item.size() - digits_at;
  FUZZ_CHECK(std::all_of(item.begin() + digits_at, item.end(), [](char c) { return is_digit(c); }));
  FUZZ_CHECK(width == 0 || item.size() <= size_t(width));
  bool width_used = width > 0 && item.size() == size_t(width);
  FUZZ_CHECK(width_used || !is_digit(next));
  if (digits == 0) {
    FUZZ_CHECK(result == Scan::no_match);
    return;
  }
  errno = 0;
  long long number = std::strtoll(item.c_str(), nullptr, 10);
  bool fits = errno == 0 && number >= INT32_MIN && number <= INT32_MAX;
  FUZZ_CHECK(fits == (result == Scan::ok));
  if (fits) FUZZ_CHECK(value == number);
}

// The stored word against the word taken: all of it when it fits, else the longest prefix of whole
// characters that fits, a zero byte stored as '?'.
void check_word(Scan result, const char* stored, size_t room, bool altered, const std::string& item,
                int next) {
  if (result == Scan::end) {
    FUZZ_CHECK(item.empty() && next < 0);
    return;
  }
  FUZZ_CHECK(result == Scan::ok && !item.empty() && (next < 0 || is_scan_space(next)));
  FUZZ_CHECK(std::none_of(item.begin(), item.end(), [](char c) { return is_scan_space(c); }));
  size_t length = strnlen(stored, room);
  FUZZ_CHECK(length < room);
  std::string word = item;
  std::replace(word.begin(), word.end(), '\0', '?');
  FUZZ_CHECK(word.compare(0, length, stored, length) == 0);
  if (word.size() < room) {
    FUZZ_CHECK(length == word.size() && altered == (word != item));
    return;
  }
  size_t whole = 0;  // the longest run of whole characters that leaves room for the zero
  auto bytes = reinterpret_cast<const unsigned char*>(word.data());
  while (whole < word.size()) {
    size_t next_char = gbk_char_length(bytes + whole, word.size() - whole);
    if (whole + next_char >= room) break;
    whole += next_char;
  }
  FUZZ_CHECK(length == whole && altered);
}

Answer scan_answer(ChunkedSource& in, const Read& read) {
  size_t before = in.taken();
  auto item = [&] { return without_leading_space(in.text->substr(before, in.taken() - before)); };
  Answer answer{Scan::end, kUntouched, "", kFlagBefore};
  if (read.kind == Read::number) {
    answer.result = scan_int(in, answer.value, read.width);
    check_number(answer.result, answer.value, item(), read.width, in.peek());
    if (answer.result == Scan::no_match)  // as a typed answer: the rest of its line goes
      for (int c; (c = in.peek()) >= 0 && (in.next(), c != '\n');) {
      }
    return answer;
  }
  size_t room = read.kind == Read::word ? read.room : 2;
  auto stored = std::make_unique<char[]>(room);  // exactly the room, so that a byte beyond it is an error
  Altered altered;
  answer.result = scan_word(in, stored.get(), room, &altered);
  check_word(answer.result, stored.get(), room, bool(altered), item(), in.peek());
  if (answer.result != Scan::ok) return answer;
  if (read.kind == Read::word) answer.word = stored.get();
  char first = stored[0];
  if (read.kind == Read::yes_no && (first == 'y' || first == 'Y')) answer.flag = 1;
  if (read.kind == Read::yes_no && (first == 'n' || first == 'N')) answer.flag = 0;
  return answer;
}

Answer console_answer(const Read& read) {
  Answer answer{Scan::end, kUntouched, "", kFlagBefore};
  if (read.kind == Read::number) {
    answer.result = read_int(answer.value, read.width);
    return answer;
  }
  if (read.kind == Read::yes_no) {
    answer.result = read_yes_no(answer.flag) ? Scan::ok : Scan::end;
    return answer;
  }
  auto stored = std::make_unique<char[]>(read.room);
  if (read_word(stored.get(), read.room)) {
    answer.result = Scan::ok;
    answer.word = stored.get();
  }
  return answer;
}

// Makes the reads of the script, in turn, over `text` until it ends, checking each answer; when `console`
// is set, standard input holds the typed bytes of `text` and the console reads must answer the same.
void read_all(const std::string& text, size_t chunk, const uint8_t* script, size_t script_size,
              bool console) {
  ChunkedSource in(text, chunk);
  for (size_t turn = 0;; ++turn) {
    Read read = decode(script[turn % script_size]);
    size_t before = in.taken();
    Answer scanned = scan_answer(in, read);
    FUZZ_CHECK(scanned.result == Scan::end || in.taken() > before);  // every read takes something
    if (console) FUZZ_CHECK(console_answer(read) == scanned);
    if (scanned.result == Scan::end) break;
  }
  if (console) FUZZ_CHECK(input_ended());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  init_console_io();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kScriptSize = 8;
  if (size < 1 + kScriptSize) return -1;  // not worth keeping
  size_t chunk = 1 + data[0] % 16;
  const uint8_t* script = data + 1;
  std::string typed(reinterpret_cast<const char*>(script + kScriptSize), size - 1 - kScriptSize);

  // Every byte value, zero bytes and characters cut short among them, as a file may hold them.
  read_all(typed, chunk, script, kScriptSize, false);

  std::string converted;  // what the console reads make of the typed bytes: their GBK...
  FUZZ_CHECK(from_terminal(typed.data(), typed.size(), true, converted) == typed.size());
  std::string text;  // ... without the control characters but the blanks that part words
  for (size_t at = 0; at < converted.size();) {
    GbkCharacter character = first_character(std::string_view(converted).substr(at));
    bool blank = character.length == 1 && is_scan_space(static_cast<unsigned char>(converted[at]));
    if (!character.control || blank) text.append(converted, at, character.length);
    at += character.length;
  }
  feed_stdin(script + kScriptSize, typed.size());
  read_all(text, chunk, script, kScriptSize, true);
  return 0;
}
