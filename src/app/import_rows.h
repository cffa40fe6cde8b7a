// A class list's rows, whichever source they come from, and how a fault found in one is told.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/csv.h"

// Each row's line in its file (a workbook's row in its sheet) and its cells, as GBK text.
using ImportRows = std::vector<CsvRow>;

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
