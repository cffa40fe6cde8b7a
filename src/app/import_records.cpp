#include "app/import_records.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/terminal.h"
#include "store/record.h"
#include "text/codec.h"
#include "text/controls.h"
#include "text/scan.h"

namespace {

constexpr char kFieldCount[] = "有 %zu 项，应为 %zu 项";
constexpr char kNotNumber[] = "不是 32 位有符号整数";
constexpr char kNoNumber[] = "为空；请填上数字（--fill 只填文字的项）";
constexpr char kEmpty[] = "为空；请填上，或用 --fill 指定空着的格里填的文字（例如 --fill 无）";
constexpr char kBlank[] = "含有空白，只能是一个词";
constexpr char kZeroByte[] = "含有零字节";
constexpr char kNotText[] = "不是有效的 GBK 或 UTF-8 文字";
constexpr char kControl[] = "含有控制字符";
constexpr char kTooLong[] = "有 %zu 字节（GBK），最多 %zu 字节";
constexpr char kTooMany[] = "qingtong：登记表已有 %d 条记录，加上 %s 中的 %d 条共 %d 条，超过 40 条。\n";

// A cell with nothing in it but blanks.
bool is_blank(std::string_view cell) {
  return std::all_of(cell.begin(), cell.end(),
                     [](char c) { return is_scan_space(static_cast<unsigned char>(c)); });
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
bool to_record(const CsvRow& row, const Columns& columns, const std::string* fill, const std::string& shown,
               Student& record) {
  char why[128];
  if (row.fields.size() != columns.count) {
    std::snprintf(why, sizeof why, kFieldCount, row.fields.size(), columns.count);
    tell_row_fault(shown, row.line, why);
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
    tell_field_fault(shown, row.line, field.label, fault);
    whole = false;
  }
  return whole;
}

}  // namespace

bool to_records(const ImportRows& rows, const std::string* fill, const std::string& shown, ClassList& list) {
  bool whole = true, first = true;
  for (const CsvRow& row : rows) {
    if (is_blank(row)) continue;
    bool head = first && is_head(row);
    first = false;
    if (head) {
      if (!read_head(row, shown, list.columns)) return false;
      continue;
    }
    Student record{};
    whole &= to_record(row, list.columns, fill, shown, record);
    list.records.push_back(record);
  }
  if (N + list.records.size() > size_t{STORE_CAPACITY}) {
    int total = N + int(list.records.size());
    out_errorf(kTooMany, N, shown.c_str(), int(list.records.size()), total);
    whole = false;
  }
  return whole;
}
