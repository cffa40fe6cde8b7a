#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "app/xlsx_library.h"

// Linked in statically, with its own zip code and zlib, so that the program still imports only system DLLs.
const XlsxLibrary* xlsx_library(const char*&) {
  static const XlsxLibrary functions = {
      workbook_new_opt,     workbook_add_worksheet, workbook_add_format,    workbook_close,
      format_set_bold,      format_set_num_format,  worksheet_write_string, worksheet_write_number,
      worksheet_set_column, worksheet_freeze_panes, worksheet_repeat_rows,  worksheet_fit_to_pages,
  };
  return &functions;
}

LibraryMuted::LibraryMuted() {
  std::fflush(stderr);
  int nowhere = _open("NUL", _O_WRONLY);
  saved_ = nowhere < 0 ? -1 : _dup(2);
  if (saved_ >= 0) _dup2(nowhere, 2);
  if (nowhere >= 0) _close(nowhere);
}

LibraryMuted::~LibraryMuted() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  _dup2(saved_, 2);
  _close(saved_);
}
