#include "app/import_csv.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/load_report.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/file_system.h"
#include "store/record.h"
#include "store/single_instance.h"
#include "store/store_file.h"
#include "text/characters.h"
#include "text/codec.h"
#include "text/controls.h"
#include "text/csv.h"
#include "text/scan.h"
#include "text/utf8_or_gbk.h"

namespace {

constexpr char kStandardInput[] = "标准输入";
constexpr char kRunning[] = "qingtong：青桐名册登记平台正在此目录中运行，请先退出它，再导入。\n";
constexpr char kStoreNotWhole[] = "qingtong：%s %s；为免丢失记录，未导入任何记录。\n";
constexpr char kCannotRead[] = "qingtong：无法读取 %s（%s），未导入任何记录。\n";
constexpr char kInputClosed[] = "标准输入已关闭";
constexpr char kTooLarge[] = "qingtong：%s 超过 1 MB，不像是登记表，未导入任何记录。\n";
constexpr char kNoRows[] = "qingtong：%s 中没有一行记录，未导入任何记录。\n";
constexpr char kTwoReadings[] =
    "qingtong：%s 第 %d 行第 %zu 项按 UTF-8 是“%s”，按 GBK 是“%s”；请用 --encoding utf-8 或 --encoding gbk "
    "说明文件的编码，未导入任何记录。\n";
constexpr char kNotUtf8[] = "qingtong：%s 第 %d 行不是有效的 UTF-8 文字，未导入任何记录。\n";
constexpr char kBomNotGbk[] =
    "qingtong：%s 以 UTF-8 的字节顺序标记开头，不是 GBK 文字；请去掉 --encoding gbk，未导入任何记录。\n";
constexpr char kRowFault[] = "qingtong：%s 第 %d 行：%s。\n";
constexpr char kFieldFault[] = "qingtong：%s 第 %d 行，%s：%s。\n";
constexpr char kHeadLacks[] = "表头中没有 %s 的列";
constexpr char kHeadTwice[] = "表头中“%s”和“%s”两列都是%s，只能有一列";
constexpr char kFieldCount[] = "有 %zu 项，应为 %zu 项";
constexpr char kOpenQuote[] = "引号到文件末尾仍未闭合";
constexpr char kAfterQuote[] = "右引号后只能是逗号或换行";
constexpr char kNotNumber[] = "不是 32 位有符号整数";
constexpr char kNoNumber[] = "为空；请填上数字（--fill 只填文字的项）";
constexpr char kEmpty[] = "为空；请填上，或用 --fill 指定空着的格里填的文字（例如 --fill 无）";
constexpr char kBlank[] = "含有空白，只能是一个词";
constexpr char kZeroByte[] = "含有零字节";
constexpr char kNotText[] = "不是有效的 GBK 或 UTF-8 文字";
constexpr char kControl[] = "含有控制字符";
constexpr char kTooLong[] = "有 %zu 字节（GBK），最多 %zu 字节";
constexpr char kTooMany[] = "qingtong：登记表已有 %d 条记录，加上 %s 中的 %d 条共 %d 条，超过 40 条。\n";
constexpr char kNothingImported[] = "qingtong：%s 有误，未导入任何记录。\n";
constexpr char kSaveFailed[] = "qingtong：xsxxk.txt 未能写入（%s），原来的文件保持不变，未导入任何记录。\n";
constexpr char kNotDurable[] =
    "qingtong：xsxxk.txt 已保存，但所在目录未能同步（%s），突然断电时这次导入可能丢失。\n";
constexpr char kBackupFailed[] =
    "qingtong：导入前需把 xsxxk.txt 另存为 %s，但未能另存（%s），原来的文件保持不变，未导入任何记录。\n";
constexpr char kKeptOutsideChange[] = "qingtong：xsxxk.txt 已被其他程序改动，导入前已把它另存为 %s。\n";
constexpr char kConvertedKept[] = "qingtong：xsxxk.txt 原是 %s 文本，已另存为 %s，现以 GBK 保存。\n";
constexpr char kOtherNumbersKept[] =
    "qingtong：xsxxk.txt 中有数字的写法与本程序不同（如 0042、+1001），导入前已把原文件另存为 %s。\n";
constexpr char kImported[] = "qingtong：已从 %s 导入 %d 条记录（第一条：%d %s），登记表现有 %d 条记录%s。\n";
constexpr char kLeftOut[] = "；未导入的列：";

// The names by which a class list's head row may call each field, in the order of kFields, as they are
// compared: without blanks, in lower case.
constexpr std::string_view kHeadNames[][8] = {
    {"学号", "编号", "学籍号", "number", "no", "id"},
    {"姓名", "名字", "name"},
    {"性别", "sex", "gender"},
    {"年龄", "age"},
    {"出生日期", "出生年月", "生日", "birth", "birthday", "birthdate"},
    {"地址", "住址", "家庭住址", "address"},
    {"电话", "电话号码", "手机", "手机号", "联系电话", "phone", "tel", "mobile"},
    {"邮箱", "电子邮箱", "mail", "email", "e-mail"},
};
static_assert(std::size(kHeadNames) == std::size(kFields));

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

std::string utf8_as_gbk(std::string_view utf8) {
  std::string gbk;
  from_utf8(utf8.data(), utf8.size(), true, gbk);
  return gbk;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Tells the first field of `text` that reads as other characters in UTF-8 than in GBK.
void tell_two_readings(std::string_view text, const std::string& name) {
  std::vector<CsvRow> rows;
  read_csv(text, rows);  // a malformed quote is one in either reading: the rows before it tell
  for (const CsvRow& row : rows) {
    for (size_t i = 0; i < row.fields.size(); ++i) {
      if (is_ascii(row.fields[i])) continue;
      out_errorf(kTwoReadings, name.c_str(), row.line, i + 1,
                 controls_shown(utf8_as_gbk(row.fields[i])).c_str(), controls_shown(row.fields[i]).c_str());
      return;
    }
  }
}

// The line of the first byte of `text` that is no UTF-8.
int line_not_utf8(std::string_view text) {
  int line = 1;
  for (size_t start = 0; start < text.size(); ++line) {
    size_t end = std::min(text.find('\n', start), text.size());
    if (!valid_utf8(text.substr(start, end - start))) break;
    start = end + 1;
  }
  return line;
}

Encoding encoding_by_head(std::string_view text);

// The text in GBK, read as `encoding` says or, without it, the one way that it is valid in (a byte-order
// mark means UTF-8) or, valid both ways, the one in which its head row names fields; false, told, when it
// is not valid in the encoding given or is valid both ways as different characters with no such head.
bool as_gbk(std::string_view text, Encoding encoding, const std::string& name, std::string& gbk) {
  size_t bom = utf8_bom_length(text);
  if (bom && encoding == Encoding::gbk) {  // the mark says otherwise: neither reading is taken on a guess
    out_errorf(kBomNotGbk, name.c_str());
    return false;
  }
  std::string_view body = text.substr(bom);
  if (bom) encoding = Encoding::utf8;
  bool utf8 = encoding != Encoding::gbk && valid_utf8(body);
  if (encoding == Encoding::guess && utf8 && !is_ascii(body)) {
    encoding = valid_gbk(body) ? encoding_by_head(body) : Encoding::utf8;
    if (encoding == Encoding::guess) {
      tell_two_readings(body, name);
      return false;
    }
  }
  if (encoding != Encoding::utf8) {
    gbk = body;
    return true;
  }
  if (!utf8) {
    out_errorf(kNotUtf8, name.c_str(), line_not_utf8(body));
    return false;
  }
  gbk = utf8_as_gbk(body);
  return true;
}

// Which column of the rows holds each field, and how many columns they have.
struct Columns {
  size_t of_field[std::size(kFields)] = {0, 1, 2, 3, 4, 5, 6, 7};  // without a head row, the store's order
  size_t count = std::size(kFields);
  std::string left_out;  // for the summary: the columns that hold no field
};
constexpr size_t kNoColumn = SIZE_MAX;

// A head cell as compared with the names: without blanks, its ASCII letters in lower case.
std::string as_compared(std::string_view cell) {
  std::string compared;
  for (size_t at = 0; at < cell.size();) {
    auto c = static_cast<unsigned char>(cell[at]);
    if (c >= 0x80) {  // a GBK character, whose second byte may look like an ASCII letter
      size_t length =
          gbk_char_length(reinterpret_cast<const unsigned char*>(cell.data()) + at, cell.size() - at);
      std::string_view character = cell.substr(at, length);  // a character cut short: what is left of it
      if (character != "　") compared += character;          // the ideographic space is a blank too
      at += length;
      continue;
    }
    if (!is_scan_space(c)) compared += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    ++at;
  }
  return compared;
}

// The field that a head cell names, or -1.
int field_named(std::string_view cell) {
  std::string compared = as_compared(cell);
  for (size_t field = 0; field < std::size(kHeadNames); ++field)
    for (std::string_view known : kHeadNames[field])
      if (!known.empty() && compared == known) return int(field);
  return -1;
}

bool is_head(const CsvRow& row) {
  return std::any_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& cell) { return field_named(cell) >= 0; });
}

// The columns of the fields that the head row names, each fault told; false when there was one.
bool read_head(const CsvRow& head, const std::string& name, Columns& columns) {
  std::fill(std::begin(columns.of_field), std::end(columns.of_field), kNoColumn);
  columns.count = head.fields.size();
  char why[256];
  bool whole = true;
  for (size_t column = 0; column < head.fields.size(); ++column) {
    const std::string& cell = head.fields[column];
    int field = field_named(cell);
    if (field < 0) {
      if (as_compared(cell).empty()) continue;
      columns.left_out += columns.left_out.empty() ? kLeftOut : "、";
      columns.left_out += controls_shown(cell);
      continue;
    }
    size_t& taken = columns.of_field[field];
    if (taken != kNoColumn) {
      std::snprintf(why, sizeof why, kHeadTwice, controls_shown(head.fields[taken]).c_str(),
                    controls_shown(cell).c_str(), kFields[field].label);
      out_errorf(kRowFault, name.c_str(), head.line, why);
      whole = false;
    }
    taken = column;
  }
  std::string missing;
  for (size_t field = 0; field < std::size(kFields); ++field) {
    if (columns.of_field[field] != kNoColumn) continue;
    if (!missing.empty()) missing += "、";
    missing += kFields[field].label;
  }
  if (!missing.empty()) {
    std::snprintf(why, sizeof why, kHeadLacks, missing.c_str());
    out_errorf(kRowFault, name.c_str(), head.line, why);
    whole = false;
  }
  return whole;
}

// A cell with nothing in it but blanks.
bool is_blank(std::string_view cell) {
  return std::all_of(cell.begin(), cell.end(),
                     [](char c) { return is_scan_space(static_cast<unsigned char>(c)); });
}

// A spreadsheet writes the rows below a table that were once formatted as rows of empty fields.
bool is_blank(const CsvRow& row) {
  for (const std::string& field : row.fields)
    if (!field.empty()) return false;
  return true;
}

// The encoding in which the first row's text beyond ASCII names fields, when it does so in one reading
// alone (as the export's own head does in UTF-8); otherwise guess, for the text does not tell.
Encoding encoding_by_head(std::string_view text) {
  std::vector<CsvRow> rows;
  read_csv(text, rows);  // the same rows in either reading: no byte of a character is a comma or a quote
  auto head = std::find_if(rows.begin(), rows.end(), [](const CsvRow& row) { return !is_blank(row); });
  if (head == rows.end()) return Encoding::guess;
  bool names_in_utf8 = false, names_in_gbk = false;
  for (const std::string& cell : head->fields) {
    if (is_ascii(cell)) continue;
    names_in_utf8 |= field_named(utf8_as_gbk(cell)) >= 0;
    names_in_gbk |= field_named(cell) >= 0;
  }
  if (names_in_utf8 == names_in_gbk) return Encoding::guess;
  return names_in_utf8 ? Encoding::utf8 : Encoding::gbk;
}

bool to_number(const std::string& field, int32_t& value) {
  const char* first = field.data();
  const char* last = first + field.size();
  if (field.size() > 1 && field[0] == '+' && field[1] >= '0' && field[1] <= '9') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

// Why `value` cannot be the text field `field`, or "" when it can; `why` holds a formatted reason.
const char* text_fault(const Field& field, std::string_view value, char (&why)[128]) {
  if (is_blank(value)) return kEmpty;
  for (char c : value) {
    if (c == 0) return kZeroByte;
    if (is_scan_space(static_cast<unsigned char>(c))) return kBlank;
  }
  if (!valid_gbk(value)) return kNotText;
  if (has_control(value)) return kControl;
  if (value.size() >= field.room) {
    std::snprintf(why, sizeof why, kTooLong, value.size(), field.room - 1);
    return why;
  }
  return "";
}

// A text cell without the one apostrophe that guards it against being taken for a formula, as the export
// writes it; a text is stored as it was before it was guarded.
std::string_view without_guard(std::string_view cell) {
  return cell.starts_with('\'') ? cell.substr(1) : cell;
}

// A text in the bytes that the program writes for its characters: a file read as GBK may hold another
// form of one (GB18030's A2 E3 for the euro sign, CP936's 0x80), and the same text is stored the same
// whichever encoding the class list came in. A text that is no GBK is left as it is, to be refused.
std::string as_stored(std::string_view text) {
  if (!valid_gbk(text)) return std::string(text);
  std::string stored;
  from_gbk(text, append_gbk, stored);
  return stored;
}

// Fills `record` from `row`, its fields in the `columns`, each blank text cell filled with `fill` where it
// is given, telling each fault; true when there was none.
bool to_record(const CsvRow& row, const Columns& columns, const std::string* fill, const std::string& name,
               Student& record) {
  char why[128];
  if (row.fields.size() != columns.count) {
    std::snprintf(why, sizeof why, kFieldCount, row.fields.size(), columns.count);
    out_errorf(kRowFault, name.c_str(), row.line, why);
    return false;
  }
  bool whole = true;
  for (size_t i = 0; i < kFields.size(); ++i) {
    const Field& field = kFields[i];
    const std::string& cell = row.fields[columns.of_field[i]];
    const std::string& value = fill && !field.is_number() && is_blank(cell) ? *fill : cell;
    const char* fault = "";
    if (field.is_number()) {
      if (!to_number(value, field.number(record))) fault = is_blank(value) ? kNoNumber : kNotNumber;
    } else if (std::string text = as_stored(without_guard(value));
               *(fault = text_fault(field, text, why)) == 0) {
      std::memcpy(field.text(record), text.data(), text.size());
      field.text(record)[text.size()] = '\0';
    }
    if (!*fault) continue;
    out_errorf(kFieldFault, name.c_str(), row.line, field.label, fault);
    whole = false;
  }
  return whole;
}

// The records of the CSV text, each fault told; false when there was one.
bool to_records(const std::string& gbk, const std::string* fill, const std::string& name,
                std::vector<Student>& records, Columns& columns) {
  std::vector<CsvRow> rows;
  if (CsvError error = read_csv(gbk, rows); error.what != CsvError::none) {
    out_errorf(kRowFault, name.c_str(), error.line,
               error.what == CsvError::open_quote ? kOpenQuote : kAfterQuote);
    return false;
  }
  bool whole = true, first = true;
  for (const CsvRow& row : rows) {
    if (is_blank(row)) continue;
    bool head = first && is_head(row);
    first = false;
    if (head) {
      if (!read_head(row, name, columns)) return false;
      continue;
    }
    Student record{};
    whole &= to_record(row, columns, fill, name, record);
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
bool save_with(const std::vector<Student>& records, const char* converted_from) {
  for (size_t i = 0; i < records.size(); ++i) s[N + i] = records[i];
  Saved saved = SAVE(N + int(records.size()));
  if (saved.backup_failed) {
    out_errorf(kBackupFailed, shown_name(saved.backup).c_str(), why_failed(saved.error));
    return false;
  }
  if (saved.changed_outside) out_errorf(kKeptOutsideChange, shown_name(saved.backup).c_str());
  if (!saved) {
    out_errorf(kSaveFailed, why_failed(saved.error));
    return false;
  }
  N += int(records.size());
  if (saved.folder_error) out_errorf(kNotDurable, why_failed(saved.folder_error));
  if (converted_from && !saved.changed_outside)
    out_errorf(kConvertedKept, converted_from, shown_name(saved.backup).c_str());
  else if (saved.other_numbers && !saved.changed_outside)
    out_errorf(kOtherNumbersKept, shown_name(saved.backup).c_str());
  return true;
}

}  // namespace

int import_csv(const ImportOptions& options) {
  const char* name = options.name;
  std::string shown = std::strcmp(name, "-") == 0 ? std::string(kStandardInput) : shown_name(name);
  std::string fill = options.fill ? typed_text(options.fill) : "";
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
    out_errorf(kCannotRead, shown.c_str(), error == EBADF ? kInputClosed : why_failed(error));
    return 1;
  }
  if (asked_to_end()) return 1;  // what came before the signal is not the whole file
  if (too_large) {
    out_errorf(kTooLarge, shown.c_str());
    return 1;
  }
  std::string gbk;
  if (!as_gbk(text, options.encoding, shown, gbk)) return 1;
  std::vector<Student> records;
  Columns columns;
  if (!to_records(gbk, options.fill ? &fill : nullptr, shown, records, columns)) {
    out_errorf(kNothingImported, shown.c_str());
    return 1;
  }
  if (records.empty()) {
    out_errorf(kNoRows, shown.c_str());
    return 1;
  }
  if (asked_to_end() || !save_with(records, load.converted_from)) return 1;
  out_errorf(kImported, shown.c_str(), int(records.size()), records[0].num, records[0].name, N,
             columns.left_out.c_str());
  return 0;
}
