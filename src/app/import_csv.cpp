#include "app/import_csv.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/load_report.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/file_system.h"
#include "store/record.h"
#include "store/single_instance.h"
#include "store/store_file.h"
#include "text/csv.h"
#include "text/scan.h"
#include "text/utf8_or_gbk.h"

namespace {

constexpr char kStandardInput[] = "标准输入";
constexpr char kRunning[] = "qingtong：青桐名册登记平台正在此目录中运行，请先退出它，再导入。\n";
constexpr char kStoreNotWhole[] = "qingtong：%s %s；为免丢失记录，未导入任何记录。\n";
constexpr char kCannotRead[] = "qingtong：无法读取 %s（%s），未导入任何记录。\n";
constexpr char kTooLarge[] = "qingtong：%s 超过 1 MB，不像是登记表，未导入任何记录。\n";
constexpr char kRowFault[] = "qingtong：%s 第 %d 行：%s。\n";
constexpr char kFieldFault[] = "qingtong：%s 第 %d 行，%s：%s。\n";
constexpr char kFieldCount[] = "有 %zu 项，应为 8 项";
constexpr char kOpenQuote[] = "引号到文件末尾仍未闭合";
constexpr char kAfterQuote[] = "右引号后只能是逗号或换行";
constexpr char kNotNumber[] = "不是 32 位有符号整数";
constexpr char kEmpty[] = "为空";
constexpr char kBlank[] = "含有空白，只能是一个词";
constexpr char kZeroByte[] = "含有零字节";
constexpr char kNotText[] = "不是有效的 GBK 或 UTF-8 文字";
constexpr char kTooLong[] = "有 %zu 字节（GBK），最多 %zu 字节";
constexpr char kTooMany[] = "qingtong：登记表已有 %d 条记录，加上 %s 中的 %d 条共 %d 条，超过 40 条。\n";
constexpr char kNothingImported[] = "qingtong：%s 有误，未导入任何记录。\n";
constexpr char kSaveFailed[] = "qingtong：xsxxk.txt 未能写入（%s），原来的文件保持不变，未导入任何记录。\n";
constexpr char kNotDurable[] =
    "qingtong：xsxxk.txt 已保存，但所在目录未能同步（%s），突然断电时这次导入可能丢失。\n";
constexpr char kBackupFailed[] =
    "qingtong：导入前需把 xsxxk.txt 另存为 %s，但未能另存（%s），原来的文件保持不变，未导入任何记录。\n";
constexpr char kKeptOutsideChange[] = "qingtong：xsxxk.txt 已被其他程序改动，导入前已把它另存为 %s。\n";
constexpr char kUtf8Kept[] = "qingtong：xsxxk.txt 原是 UTF-8 文本，已另存为 %s，现以 GBK 保存。\n";
constexpr char kImported[] = "qingtong：已从 %s 导入 %d 条记录，登记表现有 %d 条记录。\n";

// A register's CSV is a few kilobytes; a larger input (a device that never ends, say) is no register.
constexpr size_t kMostBytes = 1 << 20;

// Reads all of the file `name` through the file system's seam, with the name as it was given, or standard
// input for "-". Returns 0 or the errno of the failure.
int read_whole(const char* name, std::string& text, bool& too_large) {
  char buffer[65536];
  bool from_input = std::strcmp(name, "-") == 0;
  FileSystem& files = file_system();
  FileSystem::Handle file = 0;
  FileStatus status;
  if (!from_input)
    if (int error = files.open_to_read(name, file, status)) return error;
  int error = 0;
  for (;;) {
    size_t got = 0;
    if (from_input)
      got = read_typed(buffer, sizeof buffer);
    else
      error = files.read(file, buffer, sizeof buffer, got);
    text.append(buffer, got);
    if (text.size() > kMostBytes) too_large = true;
    if (error || got == 0 || too_large) break;
  }
  if (!from_input) files.close(file);
  return error;
}

// The text in GBK, whichever of the two it was written in.
std::string as_gbk(const std::string& text) {
  if (!reads_as_utf8(text)) return text;
  std::string gbk;
  size_t bom = utf8_bom_length(text);
  from_utf8(text.data() + bom, text.size() - bom, true, gbk);
  return gbk;
}

bool is_head(const CsvRow& row) {
  if (row.fields.size() != kFields.size()) return false;
  for (size_t i = 0; i < kFields.size(); ++i)
    if (row.fields[i] != kFields[i].label) return false;
  return true;
}

// A spreadsheet writes the rows below a table that were once formatted as rows of empty fields.
bool is_blank(const CsvRow& row) {
  for (const std::string& field : row.fields)
    if (!field.empty()) return false;
  return true;
}

bool to_number(const std::string& field, int32_t& value) {
  const char* first = field.data();
  const char* last = first + field.size();
  if (field.size() > 1 && field[0] == '+' && field[1] >= '0' && field[1] <= '9') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

// Why `value` cannot be the text field `field`, or "" when it can; `why` holds a formatted reason.
const char* text_fault(const Field& field, const std::string& value, char (&why)[128]) {
  if (value.empty()) return kEmpty;
  for (char c : value) {
    if (c == 0) return kZeroByte;
    if (is_scan_space(static_cast<unsigned char>(c))) return kBlank;
  }
  if (!is_gbk_text(value)) return kNotText;
  if (value.size() >= field.room) {
    std::snprintf(why, sizeof why, kTooLong, value.size(), field.room - 1);
    return why;
  }
  return "";
}

// Fills `record` from `row`, telling each fault; true when there was none.
bool to_record(const CsvRow& row, const std::string& name, Student& record) {
  char why[128];
  if (row.fields.size() != kFields.size()) {
    std::snprintf(why, sizeof why, kFieldCount, row.fields.size());
    out_errorf(kRowFault, name.c_str(), row.line, why);
    return false;
  }
  bool whole = true;
  for (size_t i = 0; i < kFields.size(); ++i) {
    const Field& field = kFields[i];
    const std::string& value = row.fields[i];
    const char* fault = "";
    if (field.is_number()) {
      if (!to_number(value, field.number(record))) fault = kNotNumber;
    } else if (fault = text_fault(field, value, why); !*fault) {
      std::memcpy(field.text(record), value.c_str(), value.size() + 1);
    }
    if (!*fault) continue;
    out_errorf(kFieldFault, name.c_str(), row.line, field.label, fault);
    whole = false;
  }
  return whole;
}

// The records of the CSV text, each fault told; false when there was one.
bool to_records(const std::string& text, const std::string& name, std::vector<Student>& records) {
  std::vector<CsvRow> rows;
  if (CsvError error = read_csv(as_gbk(text), rows); error.what != CsvError::none) {
    out_errorf(kRowFault, name.c_str(), error.line,
               error.what == CsvError::open_quote ? kOpenQuote : kAfterQuote);
    return false;
  }
  bool whole = true, first = true;
  for (const CsvRow& row : rows) {
    if (is_blank(row)) continue;
    bool head = first && is_head(row);
    first = false;
    if (head) continue;
    Student record{};
    whole &= to_record(row, name, record);
    records.push_back(record);
  }
  if (N + records.size() > size_t{STORE_CAPACITY}) {
    int total = N + int(records.size());
    out_errorf(kTooMany, N, name.c_str(), int(records.size()), total);
    whole = false;
  }
  return whole;
}

bool lock_for_import() {
  Lock lock = lock_store();
  if (lock.status == Lock::taken) out_error(kRunning);
  if (lock.status == Lock::impossible) tell_refusal(lock);
  return lock.status == Lock::held;
}

// The register with the records added, saved once; true when the store file holds it.
bool save_with(const std::vector<Student>& records, bool was_utf8) {
  for (size_t i = 0; i < records.size(); ++i) s[N + i] = records[i];
  Saved saved = SAVE(N + int(records.size()));
  if (saved.backup_failed) {
    out_errorf(kBackupFailed, saved.backup.c_str(), why_failed(saved.error));
    return false;
  }
  if (saved.changed_outside) out_errorf(kKeptOutsideChange, saved.backup.c_str());
  if (!saved) {
    out_errorf(kSaveFailed, why_failed(saved.error));
    return false;
  }
  N += int(records.size());
  if (saved.folder_error) out_errorf(kNotDurable, why_failed(saved.folder_error));
  if (was_utf8 && !saved.changed_outside) out_errorf(kUtf8Kept, saved.backup.c_str());
  return true;
}

}  // namespace

int import_csv(const char* name) {
  std::string shown = kStandardInput;
  if (std::strcmp(name, "-") != 0) {
    shown.clear();
    from_terminal(name, std::strlen(name), true, shown);
  }
  if (!lock_for_import()) return 1;
  Load load = READ();
  if (!load.usable()) {
    tell_refusal(load);
    return 1;
  }
  if (load.status != Load::whole) {
    out_errorf(kStoreNotWhole, kStoreFile, why_not_whole(load));
    return 1;
  }
  std::string text;
  bool too_large = false;
  if (int error = read_whole(name, text, too_large)) {
    out_errorf(kCannotRead, shown.c_str(), why_failed(error));
    return 1;
  }
  if (too_large) {
    out_errorf(kTooLarge, shown.c_str());
    return 1;
  }
  std::vector<Student> records;
  if (!to_records(text, shown, records)) {
    out_errorf(kNothingImported, shown.c_str());
    return 1;
  }
  if (!save_with(records, load.utf8)) return 1;
  out_errorf(kImported, shown.c_str(), int(records.size()), N);
  return 0;
}
