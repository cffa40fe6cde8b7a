// A class list kept as an Excel workbook: the rows of one of its worksheets, as the import reads a CSV
// file's, with what each cell that is not text gives the field it goes into.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/workbook_cells.h"
#include "store/record.h"
#include "text/csv.h"

// A cell of a worksheet that holds a number, a date, a truth value, an error or a formula without its
// result, where it is, and what it holds; its text in the row is what it gives a text field (a date's
// YYYYMMDD, a number's digits, TRUE or FALSE).
struct TypedCell {
  int line = 0;  // the row's number in the sheet
  size_t column = 0;
  WorkbookCell::Kind kind = WorkbookCell::number;
  bool formula = false;  // a formula without its result
  double value = 0;
  CellFault fault = CellFault::none;  // of its text
  std::string shown;                  // its value in a notice: a number as written, an error's code
};

// What makes a worksheet a table of the register's size, at most: its rows times their cells.
constexpr size_t kMostCells = size_t{1} << 20;

// The rows of the worksheet of the workbook `bytes` (the one named `sheet`, as typed, or the first one):
// each row's cells as GBK text, its line the sheet's row number, each non-empty row as wide as the head
// row (the first one) or its own last cell; the typed cells, in their order, in `typed`. False, told,
// when the workbook cannot be read or the sheet is empty. `shown` is the input's name as a notice shows
// it.
bool workbook_rows(std::string_view bytes, const char* sheet, const std::string& shown,
                   std::vector<CsvRow>& rows, std::vector<TypedCell>& typed);

// The typed cell of a row's column, or null when the cell is text or empty.
const TypedCell* typed_cell(const std::vector<TypedCell>& typed, int line, size_t column);

// Why the typed cell cannot be the value of `field` (GBK, naming the cell, held in `why`), or "" when its
// text can be.
const char* typed_cell_fault(const TypedCell& cell, const Field& field, std::string& why);

// Whether the typed cell is a date that a field holds as YYYYMMDD.
inline bool is_stored_date(const TypedCell* cell) {
  return cell && cell->kind == WorkbookCell::date && cell->fault == CellFault::none;
}

// What the refusals of the workbook import say of a file that the import reads as no text, by its first
// bytes: whether `bytes` are a workbook to read, and, when they are neither that nor text, told.
enum class InputKind { text, workbook, refused };
InputKind input_kind(std::string_view bytes, const std::string& shown);
