// The scanf rules of the record format and of typed answers.
#include "text/scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A source over a fixed text that hands it out a few bytes at a time, so that items cross refills.
struct TextSource : Source {
  // The source's pos and end point into this string, so it must not change, nor the object be
  // moved, while it is being read.
  std::string text;
  // How many bytes of the text were handed out so far, including those of the current piece that
  // are still unread.
  size_t given = 0;
  explicit TextSource(std::string t) : text(std::move(t)) {
    refill = [](Source& source) {
      // The cast holds because this function is set only in a TextSource's own constructor.
      auto& self = static_cast<TextSource&>(source);
      if (self.given == self.text.size()) return false;
      // Three bytes at a time: "  42 x" comes as "  4" and "2 x", so the number itself is split
      // between two refills.
      size_t n = std::min<size_t>(3, self.text.size() - self.given);
      self.pos = self.text.data() + self.given;
      self.end = self.pos + n;
      self.given += n;
      return true;
    };
  }
  // Reads the source to its end, through any refills still due, so it can tell the rest only once
  // and must come after the scan.
  std::string rest() {
    std::string r;
    // The end is a negative value, so the result is tested as an int before it is narrowed to a
    // char.
    for (int c; (c = peek()) >= 0; next()) r += char(c);
    return r;
  }
};

TEST(ScanInt, FollowsScanfRules) {
  struct Case {
    const char* input;
    // The most characters the number may take, its sign included; 0 sets no limit. With 16, the 18
    // digits of 000000000000001234 give 12 and leave "34".
    int width;
    Scan result;
    int value;
    // What a failed scan took is not given back: a number out of range is gone with all its
    // digits, up to the width, and "- 5" loses its sign.
    const char* rest;
  } cases[] = {
      {"  42 x", 0, Scan::ok, 42, " x"},
      {"\n\n-7\n", 0, Scan::ok, -7, "\n"},
      {"+3", 0, Scan::ok, 3, ""},
      {"\r\n\t 12abc", 0, Scan::ok, 12, "abc"},
      {"abc", 0, Scan::no_match, 0, "abc"},
      {"- 5", 0, Scan::no_match, 0, " 5"},
      {"2147483647\n", 0, Scan::ok, 2147483647, "\n"},
      {"-2147483648\n", 0, Scan::ok, -2147483648, "\n"},
      {"2147483648\n", 0, Scan::no_match, 0, "\n"},
      {"-2147483649", 0, Scan::no_match, 0, ""},
      {"99999999999999999999999 y", 0, Scan::no_match, 0, " y"},
      {"12345678901234567y\n", 16, Scan::no_match, 0, "7y\n"},
      {"1234567890123456y\n", 16, Scan::no_match, 0, "y\n"},
      {"-000000000000012y", 16, Scan::ok, -12, "y"},
      {"000000000000001234", 16, Scan::ok, 12, "34"},
      {"", 0, Scan::end, 0, ""},
      {" \n\t ", 0, Scan::end, 0, ""},
  };
  for (const Case& c : cases) {
    TextSource in(c.input);
    int value = 0;
    EXPECT_EQ(scan_int(in, value, c.width), c.result) << c.input;
    // The value is checked only after a match; in the other cases the table's 0 is not compared
    // with anything.
    if (c.result == Scan::ok) {
      EXPECT_EQ(value, c.value) << c.input;
    }
    EXPECT_EQ(in.rest(), c.rest) << c.input;
  }
}

TEST(ScanWord, TakesOneWordAndCutsItAtACharacterBoundary) {
  struct Case {
    std::string input;
    // Counts the terminating zero: a room of 10 holds at most nine bytes of text, so
    // "abcdefghijkl" is stored as "abcdefghi".
    size_t room;
    std::string stored;
    // The flags are told apart: cut for a word that did not fit, zero for a zero byte in the word,
    // which is stored as '?'.
    bool cut, zero;
    // A word that is cut is still read to its end, so its tail does not turn up as the next word.
    std::string rest;
  } cases[] = {
      {"  hello world", 10, "hello", false, false, " world"},
      {"\r\nab\r\n", 10, "ab", false, false, "\r\n"},
      {"abcdefghijkl x", 10, "abcdefghi", true, false, " x"},
      // Four two-byte characters fill nine bytes but one: the fifth is not split.
      {"张三李四王五 x", 10, "张三李四", true, false, " x"},
      {"a张三李四王", 10, "a张三李四", true, false, ""},
      {"ab张三李四", 10, "ab张三李", true, false, ""},
      // A four-byte character is kept whole or not at all.
      {"abcd\x81\x30\x81\x30", 6, "abcd", true, false, ""},
      {"a\x81\x30\x81\x30", 6, "a\x81\x30\x81\x30", false, false, ""},
      {std::string("a\0b", 3) + " c", 10, "a?b", false, true, " c"},
  };
  for (const Case& c : cases) {
    TextSource in(c.input);
    // Larger than every room in the table, so it is the room passed in, not the array, that limits
    // the word.
    char field[64];
    Altered altered;
    EXPECT_EQ(scan_word(in, field, c.room, &altered), Scan::ok) << c.input;
    EXPECT_EQ(std::string(field), c.stored) << c.input;
    EXPECT_EQ(altered.cut, c.cut) << c.input;
    EXPECT_EQ(altered.zero, c.zero) << c.input;
    EXPECT_EQ(in.rest(), c.rest) << c.input;
  }
  // Blanks alone are skipped up to the end, which is reported as such and not as an empty word.
  TextSource empty(" \n ");
  char field[4];
  EXPECT_EQ(scan_word(empty, field, sizeof field), Scan::end);
}

}  // namespace
