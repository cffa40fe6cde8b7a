// The width of every box line of every screen, in GBK bytes before its line break, measured on what the
// program shows: a Chinese character is two bytes and two columns, so a box that is off by a byte is off by
// a column on the console.
#include <gtest/gtest.h>

#include <vector>

#include "harness.h"

namespace {

// The lines of `text` that follow the first `marker` in it, each without its line break; the first of
// them is the rest of the marker's own line.
std::vector<std::string> lines_after(const std::string& text, const std::string& marker) {
  std::vector<std::string> lines;
  size_t at = text.find(marker);
  if (at == std::string::npos) return lines;
  at += marker.size();
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

std::vector<size_t> widths(size_t lines, size_t width) { return std::vector<size_t>(lines, width); }

std::vector<size_t> operator+(std::vector<size_t> a, const std::vector<size_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(BoxWidths, EveryBoxLineHasItsScreensWidth) {
  // After the main menu's prompt the typed choice is not echoed through a pipe, so a screen's first line
  // is the rest of the prompt's line.
  struct Case {
    const char* screen;
    const char* typed;
    std::string marker;  // the box's lines are counted from the end of its first appearance
    size_t first;        // the box's first line among them
    std::vector<size_t> widths;
  } cases[] = {
      {"main menu", "0\n", "", 2, widths(21, 49)},
      {"help", "1\n0\n", kMenuPrompt, 0, widths(12, 75)},
      {"farewell", "8\n", kMenuPrompt, 0, widths(11, 46)},
      {"add: count box", "2\n0\n2\n0\n", kMenuPrompt, 0, widths(7, 33)},
      {"add: continue box", "2\n0\n2\n0\n", kMenuPrompt, 7, widths(7, 33)},
      {"search menu", "5\n7\n0\n", kMenuPrompt, 3, widths(13, 37)},
      {"modify: choose whom", "3\n3\n0\n", kMenuPrompt, 0, widths(7, 49)},
      {"modify: fields by number", "3\n1\n1001\n7\nn\n0\n", kMenuPrompt, 9, widths(11, 47)},
      // its last two lines are one byte shorter, the first of them without a right-hand bar
      {"modify: fields by name", "3\n2\n李四\n7\nn\n0\n", kMenuPrompt, 9, widths(11, 36) + widths(2, 35)},
      {"delete menu", "4\n2\nx\nn\n0\n", kMenuPrompt, 0, widths(6, 34)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    TempDir dir;
    dir.write("xsxxk.txt", record({1001, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}));
    Result r = run_piped(dir, c.typed);
    std::vector<std::string> lines = lines_after(r.out, c.marker);
    ASSERT_GE(lines.size(), c.first + c.widths.size()) << r.out;
    for (size_t i = 0; i < c.widths.size(); ++i) {
      const std::string& line = lines[c.first + i];
      EXPECT_NE(line.find_first_of("|*"), std::string::npos) << "not a box line: \"" << line << "\"";
      EXPECT_EQ(gbk(line).size(), c.widths[i]) << "line " << i + 1 << " of the box: \"" << line << "\"";
    }
  }
}

}  // namespace
