// The export read by a real spreadsheet program (Gnumeric's ssconvert, with its text importer): no text
// of the register is ever taken for a formula, and the numbers stay numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct Cell {
  int row, column;
  std::string type;  // Gnumeric's value type: 40 a number, 60 a text; none for a formula
  std::string content;
};

// What a command writes to standard output.
std::string output_of(const std::string& command) {
  std::string text;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  return text;
}

// The cells of the CSV file as ssconvert reads it, from the workbook it saves.
std::vector<Cell> spreadsheet_cells(const TempDir& dir, const std::string& csv_name) {
  std::string workbook = dir.file("book.gnumeric");
  output_of("ssconvert -I Gnumeric_stf:stf_csvtab -T Gnumeric_XmlIO:sax '" + dir.file(csv_name) + "' '" +
            workbook + "' 2>&1");
  std::string xml = output_of("gzip -dc '" + workbook + "'");
  std::vector<Cell> cells;
  std::regex cell(R"re(<gnm:Cell Row="(\d+)" Col="(\d+)"(?: ValueType="(\d+)")?>([^<]*)</gnm:Cell>)re");
  for (std::sregex_iterator it(xml.begin(), xml.end(), cell), end; it != end; ++it)
    cells.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[3], (*it)[4]});
  return cells;
}

TEST(Spreadsheet, EveryTextOfTheExportIsATextCellAndEveryNumberANumber) {
  if (output_of("command -v ssconvert").empty()) GTEST_SKIP() << "ssconvert (gnumeric) is not installed";
  TempDir dir;
  dir.write("xsxxk.txt", record({-7, "=2+3", "+1", -12, "@SUM(1)", "'x", "-1", "=A1"}) +
                             record({8, "=HYPER", "'", 3, "-", "-2", "+", "@"}));
  Result exported = run_with_options(dir, {"--export", "csv", "--no-bom"});
  ASSERT_EQ(exported.exit_code, 0);
  dir.write("out.csv", exported.out);
  std::vector<Cell> cells = spreadsheet_cells(dir, "out.csv");
  const std::vector<std::vector<std::string>> rows = {
      {"-7", "=2+3", "+1", "-12", "@SUM(1)", "'x", "-1", "=A1"},
      {"8", "=HYPER", "'", "3", "-", "-2", "+", "@"},
  };
  size_t checked = 0;
  for (const Cell& c : cells) {
    if (c.row == 0) continue;  // the head
    SCOPED_TRACE("row " + std::to_string(c.row) + ", column " + std::to_string(c.column));
    ASSERT_LE(size_t(c.row), rows.size());
    bool number = c.column == 0 || c.column == 3;
    EXPECT_EQ(c.type, number ? "40" : "60");
    EXPECT_EQ(c.content, rows[c.row - 1][c.column]);
    ++checked;
  }
  EXPECT_EQ(checked, 16u);
}

}  // namespace
