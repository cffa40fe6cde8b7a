// A class list's rows, whichever source they come from, and how a fault found in one is told.
#pragma once

#include <string>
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

// A row of empty cells, as a spreadsheet writes the rows below a table that were once formatted.
bool is_blank(const CsvRow& row);
