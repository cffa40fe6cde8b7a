// Converting the program's GBK text for the terminal and typed text back, character by character.
#include "console/encoding.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../gbk_locale.h"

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
      {"\x80", u8(u8"€")},  // the euro sign of CP936
      {"\xa2\xe3",
       "?"
       "?"},                             // GB18030's euro, no character in CP936
      {"\x95\x32\x82\x36", u8(u8"𠀀")},  // a four-byte GB18030 character
      {"\xff"
       "a",
       "?a"},              // no character starts with 0xFF
      {"ab\xd1", "ab?"},   // a character cut short at the end
      {"\x81\x30", "?0"},  // a four-byte character cut short
  };
  for (const Case& c : cases) EXPECT_EQ(shown(c.gbk), c.utf8) << c.gbk;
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
       "??a"},                          // a sequence broken off
      {"\xed\xa0\x80", "???"},          // a surrogate is no character
      {std::string("a\0b", 3), "a?b"},  // no field can hold a zero byte
  };
  for (const Case& c : cases) EXPECT_EQ(typed(c.utf8), c.gbk) << c.utf8;
}

TEST_F(Utf8Terminal, LeavesACharacterCutShortForTheNextRead) {
  size_t taken = 0;
  std::string bytes = u8(u8"a张");
  EXPECT_EQ(typed(bytes.substr(0, 3), false, &taken), "a");
  EXPECT_EQ(taken, 1u);
  EXPECT_EQ(typed(bytes.substr(0, 3), true, &taken), "a??");
  EXPECT_EQ(taken, 3u);
}

// On a GBK terminal the bytes pass through; typed bytes that are no GBK character still become '?'.
TEST(GbkTerminal, PassesGbkThroughAndChecksTypedBytes) {
  std::string locales = gbk_locale_path();
  if (locales.empty()) GTEST_SKIP() << "no GBK locale can be compiled here (localedef is missing)";
  pid_t pid = fork();
  if (pid == 0) {
    setenv("LOCPATH", locales.c_str(), 1);
    setenv("LC_ALL", "zh_CN.GBK", 1);
    init_encoding();
    bool ok = !terminal_is_utf8() && shown("学号\x80\xff") == "学号\x80\xff" &&
              typed(
                  "张\x80\x95\x32\x82\x36\xff"
                  "a\x81") == "张\x80\x95\x32\x82\x36?a?";
    _exit(ok ? 0 : 1);
  }
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
