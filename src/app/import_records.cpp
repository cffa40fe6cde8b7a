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
constexpr char kScientific[] =
    "“%s”是电子表格改成科学记数法的数，原来的数字已经丢失；请把这一列设为文本格式，重新填写后再保存";
constexpr char kFillTooLong[] =
    "qingtong：“--fill”的文字“%s”有 %zu 字节（GBK），填不进%s（最多 %zu 字节）。\n";
constexpr char kTooMany[] = "qingtong：登记表已有 %d 条记录，加上 %s 中的 %d 条共 %d 条，超过 40 条。\n";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool to_number(const std::string& field, int32_t& value) {
  const char* first = field.data();
  const char* last = first + field.size();
  if (field.size() > 1 && field[0] == '+' && is_digit(field[1])) ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

// A number written with zeros before its first digit ("00123", "-012"), which an integer does not keep.
bool has_leading_zeros(std::string_view number) {
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) number.remove_prefix(1);
  return number.size() > 1 && number[0] == '0';
}

// A number in scientific notation, as a spreadsheet writes a long number that it rounded: "1.36E+10".
bool is_scientific(std::string_view text) {
  size_t at = 0;
  auto digits = [&] {
    size_t start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    return at > start;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  bool whole = digits();
  bool fraction = at < text.size() && text[at] == '.' && (++at, digits());
  if (!(whole || fraction) || at == text.size() || (text[at] != 'E' && text[at] != 'e')) return false;
  ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  return digits() && at == text.size();
}

// Why `value` cannot be a text field, whatever its room, or "" when it can.
const char* word_fault(std::string_view value) {
  if (is_blank(value)) return kEmpty;
  for (char c : value) {
    if (c == 0) return kZeroByte;
    if (is_scan_space(static_cast<unsigned char>(c))) return kBlank;
  }
  if (!valid_gbk(value)) return kNotText;
  if (has_control(value)) return kControl;
  return "";
}

// Why `value` cannot be the text field `field`, or "" when it can; `why` holds a formatted reason.
const char* text_fault(const Field& field, std::string_view value, char (&why)[256]) {
  if (const char* fault = word_fault(value); *fault) return fault;
  if (&field == &kTelField && is_scientific(value)) {
    std::snprintf(why, sizeof why, kScientific, controls_shown(value).c_str());
    return why;
  }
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

// The rows' records, each fault told as it is found.
class RecordReader {
 public:
  RecordReader(const ImportRows& rows, const std::string* fill, const std::string& shown, ClassList& list)
      : rows_(rows), fill_(fill), shown_(shown), list_(list) {}

  // Fills `record` from `row`, telling each fault; true when there was none.
  bool read(const CsvRow& row, Student& record) {
    char why[256];
    const Columns& columns = list_.columns;
    if (row.fields.size() != columns.count) {
      std::snprintf(why, sizeof why, kFieldCount, row.fields.size(), columns.count);
      tell_row_fault(shown_, row.line, why);
      return false;
    }
    bool whole = true;
    for (size_t i = 0; i < kFields.size(); ++i) {
      const Field& field = kFields[i];
      const std::string& cell = row.fields[columns.of_field[i]];
      const TypedCell* typed = typed_cell(rows_.typed, row.line, columns.of_field[i]);
      const char* fault = typed ? typed_cell_fault(*typed, field, typed_why_) : "";
      if (!*fault)
        fault = field.is_number() ? number_fault(field, cell, row.line, record)
                                  : text_fault(field, i, cell, record, why);
      if (!*fault) {
        if (is_stored_date(typed) && list_.date.line == 0) list_.date = {row.line, cell};
        continue;
      }
      if (fault != kFillTold) tell_field_fault(shown_, row.line, field.label, fault);
      whole = false;
    }
    return whole;
  }

 private:
  // Stands for a fault of --fill's text, told once for the field instead of at each cell.
  static constexpr char kFillTold[] = "--fill";

  const char* number_fault(const Field& field, const std::string& cell, int line, Student& record) {
    if (!to_number(cell, field.number(record))) return is_blank(cell) ? kNoNumber : kNotNumber;
    std::vector<LeadingZeros>& zeros = list_.zeros;
    if (has_leading_zeros(cell) && std::none_of(zeros.begin(), zeros.end(), [&](const LeadingZeros& z) {
          return z.field == field.label;
        }))
      zeros.push_back({line, field.label, controls_shown(cell), field.number(record)});
    return "";
  }

  const char* text_fault(const Field& field, size_t index, const std::string& cell, Student& record,
                         char (&why)[256]) {
    std::string_view unguarded = rows_.from_workbook ? cell : without_guard(cell);
    bool filled = fill_ && is_blank(unguarded);
    std::string text = as_stored(filled ? *fill_ : unguarded);
    if (!filled) {
      if (const char* fault = ::text_fault(field, text, why); *fault) return fault;
    } else if (text.size() >= field.room) {  // the fill is a word: only its length can fail a field
      if (!(fill_told_ & 1u << index))
        out_errorf(kFillTooLong, controls_shown(*fill_).c_str(), text.size(), field.label, field.room - 1);
      fill_told_ |= 1u << index;
      return kFillTold;
    }
    std::memcpy(field.text(record), text.data(), text.size());
    field.text(record)[text.size()] = '\0';
    return "";
  }

  const ImportRows& rows_;
  const std::string* fill_;
  const std::string& shown_;
  ClassList& list_;
  std::string typed_why_;   // the fault of a typed cell
  unsigned fill_told_ = 0;  // the fields whose room --fill's text was told not to fit, a bit each
};

}  // namespace

const char* fill_fault(std::string_view fill) { return is_blank(fill) ? kBlank : word_fault(fill); }

bool to_records(const ImportRows& rows, const std::string* fill, const std::string& shown, ClassList& list) {
  RecordReader reader(rows, fill, shown, list);
  bool whole = true, first = true;
  for (const CsvRow& row : rows.rows) {
    if (is_blank(row)) continue;
    bool head = first && is_head(row);
    first = false;
    if (head) {
      if (!read_head(row, shown, list.columns)) return false;
      continue;
    }
    Student record{};
    whole &= reader.read(row, record);
    list.records.push_back(record);
  }
  if (N + list.records.size() > size_t{STORE_CAPACITY}) {
    int total = N + int(list.records.size());
    out_errorf(kTooMany, N, shown.c_str(), int(list.records.size()), total);
    whole = false;
  }
  return whole;
}
