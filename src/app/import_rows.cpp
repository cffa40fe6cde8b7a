/*
 * Words the faults of a class list in one form for the code that finds them, and decides what
 * counts as blank.
 */
#include "app/import_rows.h"

#include <algorithm>

#include "console/terminal.h"
#include "text/scan.h"

namespace {

// The format adds the full stop, so a reason is passed without one.
constexpr char kRowFault[] = "qingtong：%s 第 %d 行：%s。\n";
constexpr char kFieldFault[] = "qingtong：%s 第 %d 行，%s：%s。\n";
constexpr char kNothingImported[] = "qingtong：%s 有误，未导入任何记录。\n";

}  // namespace

void tell_row_fault(const std::string& shown, int line, const char* why) {
  out_errorf(kRowFault, shown.c_str(), line, why);
}

void tell_field_fault(const std::string& shown, int line, const char* field, const char* why) {
  out_errorf(kFieldFault, shown.c_str(), line, field, why);
}

void tell_nothing_imported(const std::string& shown) { out_errorf(kNothingImported, shown.c_str()); }

// An empty cell is blank as well, since all_of holds for no characters; likewise a row without
// cells.
bool is_blank(std::string_view cell) {
  return std::all_of(cell.begin(), cell.end(),
                     [](char c) { return is_scan_space(static_cast<unsigned char>(c)); });
}

bool is_blank(const CsvRow& row) {
  return std::all_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& cell) { return is_blank(cell); });
}
