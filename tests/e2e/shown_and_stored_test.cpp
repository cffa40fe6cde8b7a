// What the line editor stores is what the terminal showed: the program's echo goes to a terminal of its
// own (tmux), and the field that the store file holds is read off that terminal's screen after its prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../gbk_locale.h"
#include "harness.h"
#include "screen.h"

namespace {

struct NameTyped {
  std::string stored;  // the store file's name line, as UTF-8
  std::string shown;   // what the screen shows after the name's prompt, up to the next line of the screen
};

std::string as_is(std::string_view bytes) { return std::string(bytes); }

// A session that adds one record at a terminal `window` large, its name typed as `pieces`, everything it
// writes shown on a terminal of the same size. After each piece but the last the window takes the next
// size of `resized_to`: each of those pieces ends with a character typed at the end of the line, whose
// echo ends the piece's echo and the line's drawing again. `to_utf8` turns the program's bytes into what
// the screen takes, `typed` the tests' UTF-8 into what the terminal sends.
NameTyped type_name(const std::vector<std::string>& pieces, Window window,
                    const std::vector<Window>& resized_to = {}, const std::vector<std::string>& env = {},
                    std::string (*to_utf8)(std::string_view) = as_is,
                    std::string (*typed)(std::string_view) = as_is) {
  TempDir dir;
  TerminalScreen screen(dir, window);
  if (!screen.started()) return {};
  PtySession pty(dir, env, {}, window);
  std::string shown = pty.read_until(typed(window.columns < 88 ? kPressKeyShown : kMenuPrompt));
  if (window.columns < 88) {
    pty.send("k");  // past the line that tells the window's size
    shown += pty.read_until(typed(kMenuPrompt));
  }
  pty.send("2\r1\r7\r");
  screen.show(to_utf8(shown + pty.read_until(typed("名字："))));
  for (size_t i = 0; i < pieces.size(); ++i) {
    pty.send(pieces[i]);
    if (i >= resized_to.size()) break;
    std::string last = pieces[i].substr(pieces[i].size() - 1);
    screen.show(to_utf8(pty.read_until(last)));
    screen.resize(resized_to[i]);
    pty.resize(resized_to[i]);
    std::string drawn_again = pty.read_until("\x1b[J" + typed("名字："));
    screen.show(to_utf8(drawn_again + pty.read_until(last)));
  }
  screen.show(to_utf8(pty.read_until(typed("性别："))));
  std::string text;
  for (const std::string& row : screen.rows()) text += row;  // rows that wrap read on
  size_t start = text.rfind("名字：") + std::string("名字：").size();
  size_t end = std::min(text.find("注意", start), text.find("性别", start));
  NameTyped result;
  result.shown = text.substr(start, end == std::string::npos ? end : end - start);
  pty.send(typed("男\r18\rb\ra\rt\rm\r2\r"));
  pty.read_until(typed(kPressKeyShown));
  pty.send("k");
  pty.read_until(typed(kMenuPrompt));
  pty.send("0\r");
  pty.read_until(typed(kPressKeyShown));
  pty.send("k");
  EXPECT_EQ(pty.wait(), 0);
  std::string stored = utf8(dir.read("xsxxk.txt"));
  size_t name = stored.find('\n') + 1;
  result.stored = stored.substr(name, stored.find('\n', name) - name);
  return result;
}

std::string gbk_text(std::string_view text) { return gbk(text); }
std::string gbk_to_utf8(std::string_view bytes) { return utf8(bytes); }

// Bytes shown as '?' stay '?', however the line is edited after them: no two of them join into a
// character that the screen never showed.
TEST(ShownAndStored, ABytesShownAsAQuestionMarkIsStoredAsOne) {
  struct Case {
    const char* what;
    std::string typed, stored;
  } cases[] = {
      {"a broken character, a letter erased, its last byte",
       "\xe4\xb8"
       "a\x7f\x80\r",
       "???"},
      {"a lead byte, and its trail typed after Home and End", "\xe4\xb8\x01\x05\x80\r", "???"},
      {"a combining mark after a byte shown as '?'", "\x80\xcc\x81x\r", "?\xcc\x81x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameTyped name = type_name({c.typed}, kLargeWindow);
    if (name.stored.empty()) GTEST_SKIP() << "tmux cannot be run here";
    EXPECT_EQ(name.shown, name.stored);
    EXPECT_EQ(name.stored, c.stored);
  }
}

// Every character stored is drawn, and the cursor stays where the terminal keeps it: a combining mark
// takes no column, even where it comes from the blocks of wide characters, and neither does a character
// that the terminal draws in none (a format character, a Hangul vowel that joins its syllable).
TEST(ShownAndStored, ACombiningMarkIsDrawnOnItsCharacter) {
  // U+0301, U+20D7, U+302A; U+200B (zero-width space), U+1161
  for (std::string mark : {"\xcc\x81", "\xe2\x83\x97", "\xe3\x80\xaa", "\xe2\x80\x8b", "\xe1\x85\xa1"}) {
    SCOPED_TRACE(mark);
    NameTyped name = type_name({"e" + mark + "x\x1b[D\x1bOHY\x1b[DZ\x1b[FW\r"}, kLargeWindow);
    if (name.stored.empty()) GTEST_SKIP() << "tmux cannot be run here";
    EXPECT_EQ(name.shown, name.stored);
    EXPECT_EQ(name.stored, "ZYe" + mark + "xW");
  }
}

// A line or paragraph separator has no glyph at any terminal: like a control character it is no text of
// the line, and the cursor stays where the terminal keeps it.
TEST(ShownAndStored, ASeparatorThatNoTerminalDrawsIsLeftOut) {
  for (std::string separator : {"\xe2\x80\xa8", "\xe2\x80\xa9"}) {  // U+2028, U+2029
    SCOPED_TRACE(separator);
    NameTyped name = type_name({"a" + separator + "bc\x1b[HX\r"}, kLargeWindow);
    if (name.stored.empty()) GTEST_SKIP() << "tmux cannot be run here";
    EXPECT_EQ(name.shown, name.stored);
    EXPECT_EQ(name.stored, "Xabc");
  }
}

// In a window narrower than the prompt, a double-width character of the prompt that does not fit at the
// margin starts the next row, and the line follows it there.
TEST(ShownAndStored, TheLineFollowsThePromptWrappedAtTheMargin) {
  NameTyped name = type_name({"abcde\r"}, {30, 5});
  if (name.stored.empty()) GTEST_SKIP() << "tmux cannot be run here";
  EXPECT_EQ(name.shown, name.stored);
  EXPECT_EQ(name.stored, "abcde");
}

// A window that changes its size while a line is typed: the prompt and the line are drawn again for the
// new width, and the keys after it act where the terminal shows the line.
TEST(ShownAndStored, TheLineIsDrawnAgainWhenTheWindowChangesItsSize) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::vector<Window> sizes;
    std::string stored;
  } cases[] = {
      {"narrower", {"张三a", "\x1b[HX\x1b[FY\r"}, {{30, 7}}, "X张三aY"},
      {"narrower, then wide again", {"张三a", "b", "\x1b[HX\x1b[FY\r"}, {{30, 7}, kLargeWindow}, "X张三abY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameTyped name = type_name(c.pieces, kLargeWindow, c.sizes);
    if (name.stored.empty()) GTEST_SKIP() << "tmux cannot be run here";
    EXPECT_EQ(name.shown, name.stored);
    EXPECT_EQ(name.stored, c.stored);
  }
}

// On a GBK terminal too: a lead byte shown as '?' and its trail typed after Ctrl-A and Ctrl-E.
TEST(GbkTerminal, WhatIsStoredIsWhatWasShown) {
  TestLocale locale("GBK");
  if (!locale.made()) GTEST_SKIP() << "no GBK locale can be compiled here (localedef is missing)";
  NameTyped name =
      type_name({"\xd2\x01\x05\xbb\r"}, kLargeWindow, {}, locale.environment(), gbk_to_utf8, gbk_text);
  if (name.stored.empty()) GTEST_SKIP() << "tmux cannot be run here";
  EXPECT_EQ(name.shown, name.stored);
  EXPECT_EQ(name.stored, "??");
  NameTyped narrow =
      type_name({gbk("张三") + "ab\r"}, {30, 5}, {}, locale.environment(), gbk_to_utf8, gbk_text);
  EXPECT_EQ(narrow.shown, narrow.stored);
  EXPECT_EQ(narrow.stored, "张三ab");
}

}  // namespace
