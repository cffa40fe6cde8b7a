/*
 * Matches the cells of a head row to the register's fields through a table of known names, both
 * sides in one normalized form. field_named looks up a single cell; is_head uses it to tell a head
 * from a record, and read_head to give each field its column. read_head goes through the whole row
 * before it returns, so one run tells the repeated fields and the missing ones together.
 */
#include "app/import_head.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "text/characters.h"
#include "text/controls.h"
#include "text/scan.h"

const std::string_view kHeadNames[std::size(kFields)][kMostHeadNames] = {
    {"学号", "编号", "学籍号", "学生编号", "number", "no", "id"},
    {"姓名", "名字", "学生姓名", "name"},
    {"性别", "sex", "gender"},
    {"年龄", "age"},
    {"出生日期", "出生年月", "出生年月日", "出生时间", "生日", "birth", "birthday", "birthdate"},
    {"地址", "住址", "家庭住址", "家庭地址", "联系地址", "address"},
    {"电话", "电话号码", "手机", "手机号", "手机号码", "联系电话", "phone", "tel", "mobile"},
    {"邮箱", "电子邮箱", "邮箱地址", "电子邮件", "mail", "email", "e-mail"},
};

namespace {

constexpr char kHeadLacks[] = "表头中没有 %s 的列";
constexpr char kHeadTwice[] = "表头中“%s”和“%s”两列都是%s，只能有一列";
constexpr char kLeftOut[] = "；未导入的列：";

// A head cell as compared with the names: without blanks, its ASCII letters in lower case.
std::string as_compared(std::string_view cell) {
  std::string compared;
  for (size_t at = 0; at < cell.size();) {
    auto c = static_cast<unsigned char>(cell[at]);
    if (c >= 0x80) {  // a GBK character, whose second byte may look like an ASCII letter
      // Taken whole: lowering a second byte 0x41 to 0x61 would make it another character.
      size_t length =
          gbk_char_length(reinterpret_cast<const unsigned char*>(cell.data()) + at, cell.size() - at);
      std::string_view character = cell.substr(at, length);  // a character cut short: what is left of it
      if (character != "　") compared += character;          // the ideographic space is a blank too
      at += length;
      continue;
    }
    // "E Mail" becomes "email" and "E-Mail" becomes "e-mail"; the hyphen stays, so the table lists
    // both.
    if (!is_scan_space(c)) compared += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    ++at;
  }
  return compared;
}

}  // namespace

int field_named(std::string_view cell) {
  std::string compared = as_compared(cell);
  for (size_t field = 0; field < std::size(kHeadNames); ++field)
    for (std::string_view known : kHeadNames[field])
      if (!known.empty() && compared == known) return int(field);
  return -1;
}

// One known name is enough: a first row with only 姓名 counts as a head, and read_head then refuses
// it for the fields it lacks.
bool is_head(const CsvRow& row) {
  return std::any_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& cell) { return field_named(cell) >= 0; });
}

bool read_head(const CsvRow& head, const std::string& shown, Columns& columns) {
  // Clears the default store order, or a field that the head does not name would keep its old
  // column and not be found missing.
  std::fill(std::begin(columns.of_field), std::end(columns.of_field), kNoColumn);
  // Left-out and blank columns count too, since each later row must have as many cells as the
  // head.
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
      tell_row_fault(shown, head.line, why);
      whole = false;
    }
    // A third column for the same field is thus told against the second.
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
    tell_row_fault(shown, head.line, why);
    whole = false;
  }
  return whole;
}
