// An Excel workbook (.xlsx) read as the rows of one of its worksheets, each cell by its reference and of
// its type; and what a file that is no text is, by its first bytes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/workbook_cells.h"
#include "app/workbook_library.h"

// What a file's first bytes show it to be.
enum class FileKind {
  text,                // none of the below: read as a CSV
  zip,                 // a zip archive, as a workbook is
  protected_workbook,  // a compound file holding an encrypted workbook (one with a password to open)
  legacy_workbook,     // a compound file of the old Excel format (.xls)
  compound_file,       // another compound file (an old Word document, say)
};
FileKind file_kind(std::string_view bytes);

struct WorksheetRow {
  int number = 0;                                        // the sheet's row number, from 1
  std::vector<std::pair<unsigned, WorkbookCell>> cells;  // by column (0 for A), ascending, each with a value
};

struct Worksheet {
  std::string name;                      // UTF-8
  std::vector<std::string> sheet_names;  // every sheet of the workbook, in order, UTF-8
  std::vector<WorksheetRow> rows;        // the rows with a cell that holds a value, in order
};

// Why a workbook could not be read.
enum class WorkbookFault {
  none,
  broken,         // not a readable zip archive, or a member's data or XML broken (`member` names it)
  unsafe_name,    // a member's name that climbs out of the archive ("..") or starts at the root
  encrypted,      // a member encrypted with a password
  too_large,      // a member that expands past the limit
  not_workbook,   // a zip archive without xl/workbook.xml (an OpenDocument file, say)
  doctype,        // a member whose XML has a document type declaration
  no_sheet,       // a workbook without a worksheet
  no_such_sheet,  // the sheet asked for is not in the workbook (`sheet_names` lists those there)
  missing_sheet,  // the sheet's part is not in the archive
};

// How much one member may expand to: a class list's sheet is a few dozen kilobytes.
constexpr size_t kMostMemberBytes = size_t{16} << 20;

// Reads the rows of the worksheet named `sheet` (UTF-8), or of the first one when null, from the workbook
// that `archive` holds; `member` names the member at fault.
WorkbookFault read_worksheet(const WorkbookLibrary& library, std::string_view archive,
                             const std::string* sheet, Worksheet& worksheet, std::string& member);
