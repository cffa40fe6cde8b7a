#include "app/import_source.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "app/import_text.h"
#include "app/workbook_rows.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/file_system.h"

namespace {

constexpr char kCannotRead[] = "qingtong：无法读取 %s（%s），未导入任何记录。\n";
constexpr char kInputClosed[] = "标准输入已关闭";
constexpr char kTooLarge[] = "qingtong：%s 超过 %s，不像是登记表，未导入任何记录。\n";
constexpr char kMostTextSize[] = "1 MB", kMostWorkbookSize[] = "16 MB";
constexpr char kMisfit[] = "qingtong：%s %s，未导入任何记录。\n";
constexpr char kCsvIsWorkbook[] = "是 zip 压缩文件（Excel 工作簿），不是 CSV 文件；工作簿请用 --import xlsx";
constexpr char kNotAWorkbook[] = "不是 Excel 工作簿（.xlsx）";
constexpr char kSheetOfText[] = "不是工作簿，--sheet 无从选起";
constexpr char kEncodingOfWorkbook[] = "是 Excel 工作簿，--encoding 只用于 CSV 文件";

// A register's class list is a few kilobytes as text, some more as a workbook; a larger input (a device
// that never ends, say) is no register.
constexpr size_t kMostTextBytes = 1 << 20;
constexpr size_t kMostBytes = 16 << 20;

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

// What the options ask for that the file is not, or null when they fit it.
const char* misfit(const ImportOptions& options, bool workbook) {
  if (workbook && options.format == ImportFormat::csv) return kCsvIsWorkbook;
  if (!workbook && options.format == ImportFormat::xlsx) return kNotAWorkbook;
  if (!workbook && options.sheet) return kSheetOfText;
  if (workbook && options.encoding != Encoding::guess) return kEncodingOfWorkbook;
  return nullptr;
}

}  // namespace

bool read_rows(const ImportOptions& options, const std::string& shown, ImportRows& rows) {
  std::string bytes;
  bool too_large = false;
  if (int error = read_whole(options.name, bytes, too_large)) {
    out_errorf(kCannotRead, shown.c_str(), error == EBADF ? kInputClosed : why_failed(error));
    return false;
  }
  if (asked_to_end()) return false;           // what came before the signal is not the whole file
  InputKind kind = input_kind(bytes, shown);  // what a file that is no text is, told when it is refused
  if (kind == InputKind::refused) return false;
  bool workbook = kind == InputKind::workbook;
  if (too_large || (!workbook && bytes.size() > kMostTextBytes)) {
    out_errorf(kTooLarge, shown.c_str(), workbook ? kMostWorkbookSize : kMostTextSize);
    return false;
  }
  if (const char* why = misfit(options, workbook)) {
    out_errorf(kMisfit, shown.c_str(), why);
    return false;
  }
  rows.from_workbook = workbook;
  if (workbook) return workbook_rows(bytes, options.sheet, shown, rows.rows, rows.typed);
  return text_rows(bytes, options.encoding, shown, rows);
}
