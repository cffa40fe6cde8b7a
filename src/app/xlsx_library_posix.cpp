#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/xlsx_library.h"
#include "text/controls.h"

namespace {

// The shared library of Debian's libxlsxwriter4, by its soname.
constexpr char kLibrary[] = "libxlsxwriter.so.4";
constexpr char kNotLoaded[] = "未能载入 libxlsxwriter.so.4（Debian 软件包 libxlsxwriter4）：";

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace

const XlsxLibrary* xlsx_library(const char*& why) {
  static XlsxLibrary functions;
  static bool loaded = false;
  if (loaded) return &functions;
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  XlsxLibrary& f = functions;
  loaded = library && find(library, "workbook_new_opt", f.workbook_new_opt) &&
           find(library, "workbook_add_worksheet", f.workbook_add_worksheet) &&
           find(library, "workbook_add_format", f.workbook_add_format) &&
           find(library, "workbook_close", f.workbook_close) &&
           find(library, "format_set_bold", f.format_set_bold) &&
           find(library, "format_set_num_format", f.format_set_num_format) &&
           find(library, "worksheet_write_string", f.worksheet_write_string) &&
           find(library, "worksheet_write_number", f.worksheet_write_number) &&
           find(library, "worksheet_set_column", f.worksheet_set_column) &&
           find(library, "worksheet_freeze_panes", f.worksheet_freeze_panes) &&
           find(library, "worksheet_repeat_rows", f.worksheet_repeat_rows) &&
           find(library, "worksheet_fit_to_pages", f.worksheet_fit_to_pages);
  if (loaded) return &functions;
  static std::string reason;
  const char* loader = dlerror();  // the loader's own reason: a file missing, broken, a function it lacks
  reason = kNotLoaded + controls_shown(loader ? loader : "");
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
