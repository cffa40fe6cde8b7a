#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/shared_library_posix.h"
#include "app/xlsx_library.h"

namespace {

// The shared library of Debian's libxlsxwriter4, by its soname.
constexpr char kLibrary[] = "libxlsxwriter.so.4";
constexpr char kNotLoaded[] = "未能载入 libxlsxwriter.so.4（Debian 软件包 libxlsxwriter4）：";

}  // namespace

const XlsxLibrary* xlsx_library(const char*& why) {
  static XlsxLibrary functions;
  static bool loaded = false;
  if (loaded) return &functions;
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  XlsxLibrary& f = functions;
  loaded = library && find_function(library, "workbook_new_opt", f.workbook_new_opt) &&
           find_function(library, "workbook_add_worksheet", f.workbook_add_worksheet) &&
           find_function(library, "workbook_add_format", f.workbook_add_format) &&
           find_function(library, "workbook_close", f.workbook_close) &&
           find_function(library, "format_set_bold", f.format_set_bold) &&
           find_function(library, "format_set_num_format", f.format_set_num_format) &&
           find_function(library, "worksheet_write_string", f.worksheet_write_string) &&
           find_function(library, "worksheet_write_number", f.worksheet_write_number) &&
           find_function(library, "worksheet_set_column", f.worksheet_set_column) &&
           find_function(library, "worksheet_freeze_panes", f.worksheet_freeze_panes) &&
           find_function(library, "worksheet_repeat_rows", f.worksheet_repeat_rows) &&
           find_function(library, "worksheet_fit_to_pages", f.worksheet_fit_to_pages);
  if (loaded) return &functions;
  static std::string reason;
  reason = not_loaded(kNotLoaded);
  why = reason.c_str();
  return nullptr;
}

LibraryMuted::LibraryMuted() {
  std::fflush(stderr);
  int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  saved_ = nowhere < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0) dup2(nowhere, STDERR_FILENO);
  if (nowhere >= 0) close(nowhere);
}

LibraryMuted::~LibraryMuted() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}
