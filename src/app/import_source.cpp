#include "app/import_source.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/import_text.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/file_system.h"

namespace {

constexpr char kCannotRead[] = "qingtong：无法读取 %s（%s），未导入任何记录。\n";
constexpr char kInputClosed[] = "标准输入已关闭";
constexpr char kTooLarge[] = "qingtong：%s 超过 1 MB，不像是登记表，未导入任何记录。\n";

// A register's class list is a few kilobytes; a larger input (a device that never ends, say) is no register.
constexpr size_t kMostBytes = 1 << 20;

// Reads all of the file `name` through the file system's seam, with the name as it was given, or standard
// input for "-". Returns 0 or the errno of the failure.
int read_whole(const char* name, std::string& text, bool& too_large) {
  char buffer[65536];
  bool from_input = std::strcmp(name, "-") == 0;
  FileSystem& files = file_system();
  FileSystem::Handle file = 0;
  FileStatus status;
  if (!from_input) {
    if (int error = files.open_to_read(name, file, status)) return error;
    if (status.kind == FileStatus::directory) {  // Windows opens a folder, and its read fails as no other
      files.close(file);
      return EISDIR;
    }
  }
  int error = 0;
  for (;;) {
    size_t got = 0;
    if (from_input) {
      long read = read_data(buffer, sizeof buffer);
      if (read < 0) return errno;
      got = size_t(read);
    } else {
      error = files.read(file, buffer, sizeof buffer, got);
    }
    text.append(buffer, got);
    if (text.size() > kMostBytes) too_large = true;
    if (error || got == 0 || too_large) break;
  }
  if (!from_input) files.close(file);
  return error;
}

}  // namespace

bool read_rows(const ImportOptions& options, const std::string& shown, ImportRows& rows) {
  std::string bytes;
  bool too_large = false;
  if (int error = read_whole(options.name, bytes, too_large)) {
    out_errorf(kCannotRead, shown.c_str(), error == EBADF ? kInputClosed : why_failed(error));
    return false;
  }
  if (asked_to_end()) return false;  // what came before the signal is not the whole file
  if (too_large) {
    out_errorf(kTooLarge, shown.c_str());
    return false;
  }
  return text_rows(bytes, options.encoding, shown, rows);
}
