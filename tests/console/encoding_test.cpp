// Converting the program's GBK text for the terminal and typed text back, character by character.
#include "console/encoding.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../gbk_locale.h"
#include "text/codec.h"

namespace {

std::string u8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string shown(std::string_view gbk) {
  std::string out;
  to_terminal(gbk.data(), gbk.size(), out);
  return out;
}

std::string typed(std::string_view bytes, bool final = true, size_t* taken = nullptr) {
  std::string out;
  size_t n = from_terminal(bytes.data(), bytes.size(), final, out);
  if (taken) *taken = n;
  return out;
}

class Utf8Terminal : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("LC_ALL", "C.UTF-8", 1);
    init_encoding();
  }
};

TEST_F(Utf8Terminal, ShowsGbkTextAsUtf8) {
  struct Case {
    std::string gbk;
    std::string utf8;
  } cases[] = {
      {"学号 abc", u8(u8"学号 abc")},
      {"\x80", u8(u8"€")},               // the euro sign of CP936
      {"\xa2\xe3", u8(u8"€")},           // GB18030's euro, which CP936 lacks
      {"\xa9\x89", u8(u8"〾")},          // a two-byte character of GB18030 that CP936 lacks
      {"\x95\x32\x82\x36", u8(u8"𠀀")},  // a four-byte GB18030 character
      {"\xff"
       "a",
       "?a"},              // no character starts with 0xFF
      {"ab\xd1", "ab?"},   // a character cut short at the end
      {"\x81\x30", "?0"},  // a four-byte character cut short
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.gbk), c.utf8) << c.gbk;
}

// What a text shows as when each of its characters is converted alone by the codec (which its own test
// checks against Python's codecs), '?' for a byte that starts none.
std::string shown_one_by_one(std::string_view gbk) {
  std::string out;
  for (size_t at = 0; at < gbk.size();) {
    Decoded one = decode_gbk(gbk.substr(at));
    bool whole = one.length > 0 && one.length <= gbk.size() - at;
    if (!whole || !append_utf8(one.code, out)) out += '?';
    at += whole ? one.length : 1;
  }
  return out;
}

// Texts are converted a run at a time: every byte, and every pair of bytes from 0x80 on, between others and
// at the end, shows as it does converted one character at a time.
TEST_F(Utf8Terminal, ShowsEveryByteAndPairAsEachCharacterAlone) {
  for (int first = 0; first < 0x100; ++first) {
    std::string alone = {'a', char(first)};
    ASSERT_EQ(shown(alone), shown_one_by_one(alone)) << std::hex << first;
    if (first < 0x80) continue;
    for (int second = 0; second < 0x100; ++second) {
      std::string pair = {char(first), char(second)};
      std::string text = "a" + pair + "b" + pair + "\x95\x32\x82\x36" + pair;
      ASSERT_EQ(shown(text), shown_one_by_one(text)) << std::hex << first << " " << second;
    }
  }
}

TEST_F(Utf8Terminal, TypedTextBecomesGbkAndInvalidBytesQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {u8(u8"张三 x"), "张三 x"},
      {u8(u8"€"), "\x80"},               // CP936 first
      {u8(u8"𠀀"), "\x95\x32\x82\x36"},  // GB18030 for what CP936 lacks
      {"\xff\xfe", "??"},                // one for one
      {"\xe5\xbc"
       "a",
       "??a"},                  // a sequence broken off
      {"\xed\xa0\x80", "???"},  // a surrogate is no character
      // A zero byte is a control character, for the reading to leave out; no character goes on with it.
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {std::string("\xe5\0", 2), std::string("?\0", 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(typed(c.utf8), c.gbk) << c.utf8;
}

// A line break ends every character: bytes before it that began one are no character, not a beginning
// that waits for more.
TEST_F(Utf8Terminal, ALineBreakEndsACharacterCutShort) {
  size_t taken = 0;
  EXPECT_EQ(typed("a\xe5\n", false, &taken), "a?\n");
  EXPECT_EQ(taken, 3u);
  EXPECT_EQ(typed("\xe5\xbc\nb", false, &taken), "??\nb");
  EXPECT_EQ(taken, 4u);
}

TEST_F(Utf8Terminal, LeavesACharacterCutShortForTheNextRead) {
  size_t taken = 0;
  std::string bytes = u8(u8"a张");
  EXPECT_EQ(typed(bytes.substr(0, 3), false, &taken), "a");
  EXPECT_EQ(taken, 1u);
  EXPECT_EQ(typed(bytes.substr(0, 3), true, &taken), "a??");
  EXPECT_EQ(taken, 3u);
}

// Runs `check` in a child process set up for a terminal in `locale`; false when it failed there.
template <class Check>
bool in_locale(const TestLocale& locale, Check check) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const std::string& setting : locale.environment()) putenv(strdup(setting.c_str()));
    init_encoding();
    _exit(check() ? 0 : 1);
  }
  int status;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// On a GBK terminal the bytes pass through; typed bytes that are no GBK character still become '?'.
TEST(GbkTerminal, PassesGbkThroughAndChecksTypedBytes) {
  TestLocale locale("GBK");
  if (!locale.made()) GTEST_SKIP() << "no GBK locale can be compiled here (localedef is missing)";
  EXPECT_TRUE(in_locale(locale, [] {
    return !terminal_is_utf8() && shown("学号\x80\xff") == "学号\x80\xff" &&
           typed(
               "张\x80\x95\x32\x82\x36\xff"
               "a\x81") == "张\x80\x95\x32\x82\x36?a?" &&
           typed("a\x81\x30\n", false) == "a?0\n";  // a line break ends a four-byte character too
  }));
}

// GB18030 writes the euro sign as A2 E3 where CP936, and so the program's text, has 0x80; every other
// character has the same bytes in both.
TEST(Gb18030Terminal, ConvertsTheEuroSignBothWays) {
  TestLocale locale("GB18030");
  if (!locale.made()) GTEST_SKIP() << "no GB18030 locale can be compiled here (localedef is missing)";
  EXPECT_TRUE(in_locale(locale, [] {
    return !terminal_is_utf8() && shown("学号\x80 \x95\x32\x82\x36") == "学号\xa2\xe3 \x95\x32\x82\x36" &&
           typed("张\xa2\xe3\x95\x32\x82\x36\xff") == "张\x80\x95\x32\x82\x36?";
  }));
}

}  // namespace
