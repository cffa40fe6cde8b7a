// A class list's rows, whichever source they come from, and how a fault found in one is told.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/workbook_rows.h"
#include "text/csv.h"

// A class list's rows as its source gave them.
struct ImportRows {
  std::vector<CsvRow> rows;  // each row's line in its file (a workbook's row in its sheet), its cells as GBK
  // A workbook's: its text cells stand as they are, without the CSV export's guard taken off, and its cells
  // that are not text are also in `typed`, by line and column.
  bool from_workbook = false;
  std::vector<TypedCell> typed;
};

// "qingtong：NAME 第 LINE 行：WHY。" on standard error; `shown` is the input's name as a notice shows it.
void tell_row_fault(const std::string& shown, int line, const char* why);
// "qingtong：NAME 第 LINE 行，FIELD：WHY。"
void tell_field_fault(const std::string& shown, int line, const char* field, const char* why);

// "qingtong：NAME 有误，未导入任何记录。", after the faults of the rows have been told.
void tell_nothing_imported(const std::string& shown);

// A cell with nothing in it but blanks (or nothing at all).
bool is_blank(std::string_view cell);
// A blank row, skipped wherever it stands: each of its cells is blank. A spreadsheet writes rows of empty
// cells below a table where rows were once formatted.
bool is_blank(const CsvRow& row);
