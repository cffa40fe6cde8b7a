// Typed answers: scanf rules on standard input, what stays for the next read, and the end of input.
#include "console/read.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "console/encoding.h"

namespace {

// Runs `reads` in a child process whose standard input holds `typed`, and returns what it reported.
std::string with_input(const std::string& typed, const std::function<std::string()>& reads) {
  int input[2], report[2];
  // One pipe carries the typed text to the child, the other carries its result back.
  if (pipe(input) != 0 || pipe(report) != 0) std::abort();
  // Nothing reads this pipe until the fork, so the text has to fit the pipe's buffer or this write
  // would block.
  if (write(input[1], typed.data(), typed.size()) != ssize_t(typed.size())) std::abort();
  // Closed before the fork, so the child inherits no write end and meets the end of input right
  // after the typed bytes.
  close(input[1]);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(input[0], STDIN_FILENO);
    // Set in the child only, and before init_encoding, so the test process keeps its own locale.
    setenv("LC_ALL", "C", 1);
    init_encoding();
    std::string result = reads();
    if (write(report[1], result.data(), result.size()) < 0) _exit(2);
    // _exit skips the exit handlers and stdio buffers copied from the test process, which would
    // otherwise run or be printed twice.
    _exit(0);
  }
  close(input[0]);
  // While the parent held this end open, the loop below would never see the end of the report.
  close(report[1]);
  std::string result;
  char buffer[4096];
  // Drained before waitpid, so a report larger than the pipe cannot leave the child blocked while
  // the parent waits for it.
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  close(report[0]);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return result;
}

// Typed text from a UTF-8 terminal (the C locale), while this file's own literals are GBK.
std::string typed_utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

const char* name(Scan result) {
  return result == Scan::ok ? "ok" : result == Scan::no_match ? "no_match" : "end";
}

// Reads integers until the input ends, each shown as "value" or "no_match", then "end".
std::string all_ints(int width) {
  std::string seen;
  for (;;) {
    int value = 0;
    Scan result = read_int(value, width);
    seen += result == Scan::ok ? std::to_string(value) : name(result);
    if (result == Scan::end) return seen;
    seen += ' ';
  }
}

// In "5x 6" the 5 is taken and x stays; the next read fails on x and drops the 6 with it. Width 16
// takes fifteen zeros and the 1 as one number and leaves 23, while sixteen digits beyond int are
// no match and the seventeenth goes with the line.
TEST(ReadInt, DiscardsTheRestOfTheLineAfterANonNumber) {
  struct Case {
    const char* typed;
    int width;
    const char* seen;
  } cases[] = {
      {"6\n0\n", 0, "6 0 end"},
      {"  12 -3\n\n\n+4", 0, "12 -3 4 end"},
      {"abc 5\n7\n", 0, "no_match 7 end"},
      {"5x 6\n", 0, "5 no_match end"},
      {"2147483648 9\n1\n", 0, "no_match 1 end"},
      {"-2147483648\n", 0, "-2147483648 end"},
      {"12345678901234567\n", 16, "no_match end"},
      {"000000000000000123\n", 16, "1 23 end"},
      {"", 0, "end"},
      {"\n \n", 0, "end"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(with_input(c.typed, [&] { return all_ints(c.width); }), c.seen) << c.typed;
}

TEST(ReadWord, LeavesTheRestOfTheLineForTheNextRead) {
  std::string seen = with_input(typed_utf8(u8"张三 男\n 18\nabcdefghijklmn\n"), [] {
    char name[10], sex[6], tail[10];
    int age = 0;
    std::string r;
    r += read_word(name, sizeof name) ? name : "?";
    r += '|';
    r += read_word(sex, sizeof sex) ? sex : "?";
    r += '|' + std::to_string(read_int(age) == Scan::ok ? age : -1) + '|';
    // Ten bytes hold nine letters and the terminator. The surplus "jklmn" is used up with the
    // word, so the following read finds the end.
    r += read_word(tail, sizeof tail) ? tail : "?";
    r += read_word(tail, sizeof tail) ? "more" : "end";
    return r;
  });
  EXPECT_EQ(seen, "张三|男|18|abcdefghiend");
}

// Y or N in either case sets the flag to 1 or 0. Another character leaves it as it was, yet the
// read still counts as successful.
TEST(ReadYesNo, OnlyTheFirstCharacterCounts) {
  struct Case {
    const char* typed;
    int before;
    int after;
  } cases[] = {
      {"y\n", 0, 1},      {"Yes\n", 0, 1}, {"n\n", 1, 0}, {"No\n", 1, 0},
      {"x\n", 1, 1},      {"x\n", 0, 0},   {"1\n", 0, 0}, {"\xe6\x98\xaf\n", 1, 1},
      {"  \n\n N", 1, 0},
  };
  for (const Case& c : cases) {
    std::string seen = with_input(c.typed, [&] {
      int flag = c.before;
      // A statement of its own, because the operands of + have no fixed order and the flag must be
      // looked at after the read.
      bool read = read_yes_no(flag);
      return std::to_string(read) + std::to_string(flag);
    });
    EXPECT_EQ(seen, "1" + std::to_string(c.after)) << c.typed;
  }
  EXPECT_EQ(with_input("",
                       [] {
                         int flag = 1;
                         std::string read = std::to_string(read_yes_no(flag));
                         return read + std::to_string(flag) + std::to_string(input_ended());
                       }),
            "011");
}

TEST(AskInt, ShowsTheQuestionAgainUntilANumberComes) {
  std::string seen = with_input("a\nb c\n 42\n", [] {
    int shown = 0, value = 0;
    bool got = ask_int(value, [&] { ++shown; });
    return std::to_string(got) + " " + std::to_string(value) + " " + std::to_string(shown);
  });
  // "a" and "b c" each cost one question, since a failed read drops its whole line; 42 answers the
  // third.
  EXPECT_EQ(seen, "1 42 3");
  EXPECT_EQ(with_input("x\n",
                       [] {
                         int shown = 0, value = 0;
                         std::string got = std::to_string(ask_int(value, [&] { ++shown; }));
                         return got + std::to_string(shown);
                       }),
            "02");
}

}  // namespace
