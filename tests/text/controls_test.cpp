// Control characters found in GBK text by whole characters, and shown as '?'.
#include "text/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Controls, AreFoundByWholeCharactersAndShownAsOneQuestionMarkEach) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"abc", "abc"},
      {"a\x1b[2Jb", "a?[2Jb"},
      {"\x01\x1f\x7f", "???"},
      {"\x81\x30\x81\x30x\x81\x30\x84\x31", "?x?"},  // U+0080 and U+009F, the first and last C1 ones
      {"\x81\x30\x84\x32", "\x81\x30\x84\x32"},      // U+00A0 is no control
      {"\x80\xd5\xc5", "\x80\xd5\xc5"},              // the euro sign and a Chinese character
      // A GBK character whose second byte starts what would be a C1 control read from the middle.
      {"\xa1\x81"
       "0\x83"
       "7",
       "\xa1\x81"
       "0\x83"
       "7"},
      {"\xff\x1b", "\xff?"},  // a byte that starts no character, then a control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(has_control(c.text), c.shown != c.text);
    std::string shown = c.text;
    show_controls(shown.data());
    EXPECT_EQ(shown.c_str(), c.shown);
  }
}

}  // namespace
