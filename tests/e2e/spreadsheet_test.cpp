// The export read by a real spreadsheet program (Gnumeric's ssconvert, with its text importer): no text
// of the register is ever taken for a formula, and the numbers stay numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct Cell {
  int row, column;
  std::string type;  // Gnumeric's value type: 40 a number, 60 a text; none for a formula
  std::string content;
};

// The value of the attribute `name` in an XML tag's head; empty when it has none.
std::string attribute(const std::string& head, const std::string& name) {
  size_t start = head.find(" " + name + "=\"");
  if (start == std::string::npos) return "";
  start += name.size() + 3;
  return head.substr(start, head.find('"', start) - start);
}

// The cells of the CSV file as ssconvert reads it, from the workbook it saves.
std::vector<Cell> spreadsheet_cells(const TempDir& dir, const std::string& csv_name) {
  std::string workbook = dir.file("book.gnumeric");
  output_of("ssconvert -I Gnumeric_stf:stf_csvtab -T Gnumeric_XmlIO:sax '" + dir.file(csv_name) + "' '" +
            workbook + "' 2>&1");
  std::string xml = output_of("gzip -dc '" + workbook + "'");
  std::vector<Cell> cells;
  for (size_t at = 0; (at = xml.find("<gnm:Cell ", at)) != std::string::npos;) {
    size_t head_end = xml.find('>', at), end = xml.find("</gnm:Cell>", head_end);
    if (end == std::string::npos) break;
    std::string head = xml.substr(at, head_end - at);
    cells.push_back({std::stoi(attribute(head, "Row")), std::stoi(attribute(head, "Col")),
                     attribute(head, "ValueType"), xml.substr(head_end + 1, end - head_end - 1)});
    at = end;
  }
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
