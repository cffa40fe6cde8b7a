// The workbook writer, libxlsxwriter: linked into the Windows program; on Linux loaded from the system's
// shared library only when a workbook is asked for, so that no other run pays for loading it (and the
// libraries it needs) at start-up.
#pragma once

#include <xlsxwriter.h>

// The library's functions that the export calls.
struct XlsxLibrary {
  decltype(&::workbook_new_opt) workbook_new_opt;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet;
  decltype(&::workbook_add_format) workbook_add_format;
  decltype(&::workbook_close) workbook_close;
  decltype(&::format_set_bold) format_set_bold;
  decltype(&::format_set_num_format) format_set_num_format;
  decltype(&::worksheet_write_string) worksheet_write_string;
  decltype(&::worksheet_write_number) worksheet_write_number;
  decltype(&::worksheet_set_column) worksheet_set_column;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes;
  decltype(&::worksheet_repeat_rows) worksheet_repeat_rows;
  decltype(&::worksheet_fit_to_pages) worksheet_fit_to_pages;
};

// The library; null when it cannot be loaded, `why` (GBK) then saying why.
const XlsxLibrary* xlsx_library(const char*& why);

// While it stands, what the library writes to standard error (English lines of its own about what failed)
// goes nowhere: the program tells what failed in its own words.
class LibraryMuted {
 public:
  LibraryMuted();
  ~LibraryMuted();
  LibraryMuted(const LibraryMuted&) = delete;
  LibraryMuted& operator=(const LibraryMuted&) = delete;

 private:
  int saved_ = -1;  // standard error's own descriptor
};
