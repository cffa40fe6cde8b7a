// Escape sequences at the terminal, as keys, a terminal's strings and mouse reports send them: the line
// editor and the key wait take each whole, however its bytes are spaced, and none enters a field.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../gbk_locale.h"
#include "harness.h"

namespace {

std::string as_is(std::string_view text) { return std::string(text); }

// The name of a record added at a terminal session at its menu: typed as `pieces`, each sent `gap` after
// the one before; the rest of the record typed at once. Returns the store file's name line. On a GBK
// terminal (`env`), `terminal` gives the bytes of the tests' texts there.
std::string name_stored(const std::vector<std::string>& pieces,
                        std::chrono::milliseconds gap = std::chrono::milliseconds(0),
                        const std::vector<std::string>& env = {},
                        std::string (*terminal)(std::string_view) = as_is) {
  TempDir dir;
  PtySession pty(dir, env);
  pty.read_until(terminal(kMenuPrompt));
  pty.send("2\r1\r7\r");
  pty.read_until(terminal("名字："));
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(gap);  // the spacing is what is tested
    pty.send(pieces[i]);
  }
  std::string shown = pty.read_until(terminal("性别："));
  EXPECT_EQ(shown.find(terminal("注意")), std::string::npos) << shown;
  pty.send(terminal("男\r18\rb\ra\rt\rm\r2\r"));
  pty.read_until(terminal(kPressKeyShown));
  pty.send("k");
  pty.read_until(terminal(kMenuPrompt));
  pty.send("0\r");
  pty.read_until(terminal(kPressKeyShown));
  pty.send("k");
  EXPECT_EQ(pty.wait(), 0);
  std::string stored = utf8(dir.read("xsxxk.txt"));
  size_t start = stored.find('\n') + 1;
  EXPECT_EQ(stored.substr(stored.find('\n', start) + 1), "男\n18\nb\na\nt\nm\n") << "the record went on";
  return stored.substr(start, stored.find('\n', start) - start);
}

// Alt and a key (ESC and the key) moves by words as readline does, or does nothing; a string sequence,
// a mouse report and every other sequence do nothing, blanks and letters inside them too.
TEST(EscapeSequences, NoSequenceEntersTheFieldAndAltMovesByWords) {
  struct Case {
    const char* what;
    std::string typed, stored;
  } cases[] = {
      {"Alt-b, twice",
       "zs@a.cn\x1b"
       "b\x1b"
       "bX\r",
       "zs@Xa.cn"},
      {"Alt-f",
       "zs@a.cn\x01\x1b"
       "fY\r",
       "zsY@a.cn"},
      {"Alt-d",
       "zs@a.cn\x01\x1b"
       "d\r",
       "@a.cn"},
      {"Alt-Backspace", "zs@a.cn\x1b\x7f\r", "zs@a."},
      {"Alt-b over Chinese words",
       "张.李四\x1b"
       "b王\r",
       "张.王李四"},
      {"Alt and another letter, and a character", "a\x1bxb\x1b张c\r", "abc"},
      {"a window title, ended by BEL and by ST",
       "a\x1b]0;title\x07"
       "b\x1b]2;t t\x1b\\c\r",
       "abc"},
      {"DCS, APC, PM and SOS strings", "a\x1bP1$r0m\x1b\\b\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\c\r", "abc"},
      {"an X10 mouse report, a blank and two bytes", "a\x1b[M !!b\r", "ab"},
      {"SGR mouse, focus and a sequence with an intermediate byte", "a\x1b[<0;10;5Mb\x1b[I\x1b[1 qc\r",
       "abc"},
      {"bracketed paste: what is pasted is typed", "a\x1b[200~xy\x1b[201~b\r", "axyb"},
      {"Esc, then an arrow key", "ab\x1b\x1b[DX\r", "aXb"},
      {"a sequence cancelled",
       "a\x1b[1\x18"
       "b\r",
       "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(name_stored({c.typed}), c.stored);
  }
}

// A slow link splits a key's bytes: each byte after ESC is waited for, and a final byte is never text.
TEST(EscapeSequences, AKeyWhoseBytesComeApartIsStillOneKey) {
  using std::chrono::milliseconds;
  EXPECT_EQ(name_stored({"A\x1b", "[", "D", "B\r"}, milliseconds(300)), "BA");
  EXPECT_EQ(name_stored({"ab\x1b", "O", "H", "X\r"}, milliseconds(300)), "Xab");
  EXPECT_EQ(name_stored({"zs@a.cn\x1b", "b", "X\r"}, milliseconds(300)), "zs@a.Xcn");
}

// The key wait takes a whole sequence as its key press, whatever it is and however spaced, leaving
// nothing of it for the next question.
TEST(EscapeSequences, TheKeyWaitTakesAWholeSequenceAsOneKey) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
  } cases[] = {
      {"an X10 mouse report", {"\x1b[M !!"}},
      {"a window title", {"\x1b]0;x y\x07"}},
      {"a device control string", {"\x1bPq#0\x1b\\"}},
      {"Alt and a letter", {"\x1bx"}},
      {"Alt and a character", {"\x1b张"}},
      {"an arrow key's bytes apart", {"\x1b", "[", "A"}},
      {"a character's bytes apart", {"\xe5", "\xbc", "\xa0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtySession pty(dir);
    pty.read_until(kMenuPrompt);
    pty.send("6\r");
    pty.read_until(kPressKeyShown);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the spacing is tested
      pty.send(c.pieces[i]);
    }
    pty.read_until(kMenuPrompt);
    pty.send("2\r");  // a byte left over would stand before it, and the menu would ask again
    pty.read_until("请输入添加个数n:");
    pty.send("1\r7\r张\r男\r18\rb\ra\rt\rm\r2\r");
    pty.read_until(kPressKeyShown);
    pty.send("k");
    pty.read_until(kMenuPrompt);
    EXPECT_EQ(pty.leave(), 0);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(record({7, "张", "男", 18, "b", "a", "t", "m"})));
  }
}

// A zero byte typed at a terminal is a control character like any other: the editor leaves it out as it
// leaves out Ctrl-G; where the kernel edits the line (TERM=dumb) it is left out and told, as Ctrl-A is.
TEST(EscapeSequences, AZeroByteIsAControlCharacterAtTheTerminal) {
  using namespace std::string_literals;
  EXPECT_EQ(name_stored({"a\0b\x07"
                         "c\r"s}),
            "abc");
  TempDir dir;
  PtySession pty(dir, {"TERM=dumb"});
  pty.read_until(kMenuPrompt);
  pty.send("2\r1\r7\ra\0b\x01\r"s);
  std::string shown = pty.read_until("性别：");
  EXPECT_NE(shown.find("注意：其中有控制字符（已去掉），保存为“ab”。"), std::string::npos) << shown;
  pty.send("男\r18\rb\ra\rt\rm\r2\r");
  pty.read_until(kPressKeyShown);
  pty.send("k");
  pty.read_until(kMenuPrompt);
  EXPECT_EQ(pty.leave(), 0);
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(record({7, "ab", "男", 18, "b", "a", "t", "m"})));
}

std::string gbk_text(std::string_view text) { return gbk(text); }

// A GBK terminal's keys: Alt and a GBK character is taken whole, by the terminal's own characters, and a
// key's bytes that come apart are one key there too.
TEST(GbkTerminal, NoSequenceEntersTheField) {
  TestLocale locale("GBK");
  if (!locale.made()) GTEST_SKIP() << "no GBK locale can be compiled here (localedef is missing)";
  EXPECT_EQ(name_stored({"a\x1b" + gbk("张") + "b\x1b]0;" + gbk("标题") + "\x07" + gbk("李") +
                         "\x1b"
                         "b\x1b"
                         "bX\r"},
                        std::chrono::milliseconds(0), locale.environment(), gbk_text),
            "Xab李");
  EXPECT_EQ(
      name_stored({"A\x1b", "[", "D", "B\r"}, std::chrono::milliseconds(300), locale.environment(), gbk_text),
      "BA");
}

}  // namespace
