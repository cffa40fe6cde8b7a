#include "app/workbook_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "app/workbook_library.h"
#include "app/xlsx_reader.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "text/codec.h"
#include "text/controls.h"

namespace {

constexpr char kNoLibrary[] = "qingtong：无法导入工作簿：%s，未导入任何记录。\n";
constexpr char kBroken[] = "qingtong：%s 不是完好的 zip 压缩文件（工作簿已损坏），未导入任何记录。\n";
constexpr char kBrokenMember[] = "qingtong：%s 中的 %s 已损坏，未导入任何记录。\n";
constexpr char kUnsafeName[] =
    "qingtong：%s 中有名为“%s”的成员，指向压缩文件之外，不是工作簿，未导入任何记录。\n";
constexpr char kEncrypted[] = "qingtong：%s 中的 %s 设有密码，未导入任何记录。\n";
constexpr char kTooLarge[] = "qingtong：%s 中的 %s 展开后超过 16 MB，不像是登记表，未导入任何记录。\n";
constexpr char kNotWorkbook[] =
    "qingtong：%s 是 zip 压缩文件，但不是 Excel 工作簿（.xlsx）：其中没有 xl/workbook.xml；OpenDocument "
    "表格（.ods）请先另存为 .xlsx，未导入任何记录。\n";
constexpr char kDoctype[] =
    "qingtong：%s 中的 %s 含有文档类型声明（DOCTYPE），工作簿中不会有，未导入任何记录。\n";
constexpr char kNoSheet[] = "qingtong：%s 中没有工作表，未导入任何记录。\n";
constexpr char kNoSuchSheet[] = "qingtong：%s 中没有名为“%s”的工作表；其中的工作表：%s，未导入任何记录。\n";
constexpr char kMissingSheet[] = "qingtong：%s 中缺少工作表“%s”的内容（%s），未导入任何记录。\n";
constexpr char kEmptySheet[] =
    "qingtong：%s 的工作表“%s”是空的；其中的工作表：%s（用 --sheet 名称 "
    "指定要导入的一张），未导入任何记录。\n";
constexpr char kTooManyCells[] =
    "qingtong：%s 的工作表“%s”有 %zu 行、%zu 列，不像是登记表，未导入任何记录。\n";
constexpr char kProtected[] =
    "qingtong：%s 是设有打开密码的 Excel 工作簿；请在电子表格程序中去掉密码，另存为 .xlsx 后再导入，"
    "未导入任何记录。\n";
constexpr char kLegacy[] =
    "qingtong：%s 是旧版的 Excel 工作簿（.xls）；请在电子表格程序中另存为 .xlsx 后再导入，未导入任何记录。\n";
constexpr char kCompound[] =
    "qingtong：%s 是 Office 的复合文档，不是 CSV 文件，也不是 Excel 工作簿（.xlsx），未导入任何记录。\n";
constexpr char kSheetsApart[] = "、";

// What is wrong with a typed cell, after "单元格 G3": the text before its value and, where it is shown,
// after.
struct CellWords {
  const char* before;
  const char* after = nullptr;  // none: the value is not shown
};
constexpr char kCell[] = "单元格 ";
constexpr CellWords kRounded{
    "的数字超过 15 位，电子表格已把它舍入；请把这一列设为文本格式，重新填上后再导入"};
constexpr CellWords kNotWhole{"的数字 ", " 不是整数"};
constexpr CellWords kOutOfRange{"的数字 ", " 不是 32 位有符号整数"};
constexpr CellWords kDateElsewhere{"是日期，这一项不能是日期"};
constexpr CellWords kDateWithTime{"是带时刻的日期；出生年月只能是日期"};
constexpr CellWords kNoSuchDate{"不是存在的日期（1900 年 2 月 29 日并不存在，最晚是 9999 年 12 月 31 日）"};
constexpr CellWords kBooleanNumber{"是逻辑值 ", "，不是数字"};
constexpr CellWords kErrorValue{"是错误值 ", ""};
constexpr CellWords kNotCalculated{"是没有保存结果的公式；请在电子表格程序中打开、保存后再导入"};

std::string sheet_list(const Worksheet& sheet) {
  std::string list;
  for (const std::string& name : sheet.sheet_names) {
    if (!list.empty()) list += kSheetsApart;
    list += "“" + controls_shown(utf8_to_gbk_keeping_zeros(name)) + "”";
  }
  return list;
}

void tell_fault(WorkbookFault fault, const std::string& shown, const Worksheet& sheet,
                const std::string& member, const std::string& asked) {
  std::string name = controls_shown(utf8_to_gbk_keeping_zeros(member));
  const char* file = shown.c_str();
  switch (fault) {
    case WorkbookFault::none: break;
    case WorkbookFault::broken:
      if (member.empty())
        out_errorf(kBroken, file);
      else
        out_errorf(kBrokenMember, file, name.c_str());
      break;
    case WorkbookFault::unsafe_name: out_errorf(kUnsafeName, file, name.c_str()); break;
    case WorkbookFault::encrypted: out_errorf(kEncrypted, file, name.c_str()); break;
    case WorkbookFault::too_large: out_errorf(kTooLarge, file, name.c_str()); break;
    case WorkbookFault::not_workbook: out_errorf(kNotWorkbook, file); break;
    case WorkbookFault::doctype: out_errorf(kDoctype, file, name.c_str()); break;
    case WorkbookFault::no_sheet: out_errorf(kNoSheet, file); break;
    case WorkbookFault::no_such_sheet:
      out_errorf(kNoSuchSheet, file, controls_shown(asked).c_str(), sheet_list(sheet).c_str());
      break;
    case WorkbookFault::missing_sheet:
      out_errorf(kMissingSheet, file, controls_shown(utf8_to_gbk_keeping_zeros(sheet.name)).c_str(),
                 name.c_str());
      break;
  }
}

// The text that a cell gives a text field, and the typed cell that tells what else it gives.
std::string cell_text(const WorkbookCell& cell, TypedCell& typed) {
  typed.kind = cell.kind;
  typed.value = cell.value;
  typed.formula = cell.formula;
  std::string text;
  switch (cell.kind) {
    case WorkbookCell::empty: break;
    case WorkbookCell::error: typed.shown = controls_shown(utf8_to_gbk_keeping_zeros(cell.string)); break;
    case WorkbookCell::text: return utf8_to_gbk_keeping_zeros(cell.string);
    case WorkbookCell::number:
      typed.fault = number_as_text(cell.value, text);
      typed.shown = text;
      if (typed.fault != CellFault::none) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.15g", cell.value);  // as a spreadsheet shows it
        typed.shown = digits;
      }
      break;
    case WorkbookCell::date: typed.fault = date_as_text(cell.value, text); break;
    case WorkbookCell::boolean: text = cell.value != 0 ? "TRUE" : "FALSE"; break;
  }
  return text;
}

std::string reference(const TypedCell& cell) {
  return column_letters(unsigned(cell.column)) + std::to_string(cell.line);
}

}  // namespace

InputKind input_kind(std::string_view bytes, const std::string& shown) {
  switch (file_kind(bytes)) {
    case FileKind::text: return InputKind::text;
    case FileKind::zip: return InputKind::workbook;
    case FileKind::protected_workbook: out_errorf(kProtected, shown.c_str()); break;
    case FileKind::legacy_workbook: out_errorf(kLegacy, shown.c_str()); break;
    case FileKind::compound_file: out_errorf(kCompound, shown.c_str()); break;
  }
  return InputKind::refused;
}

bool workbook_rows(std::string_view bytes, const char* sheet, const std::string& shown,
                   std::vector<CsvRow>& rows, std::vector<TypedCell>& typed) {
  const char* why = "";
  const WorkbookLibrary* library = workbook_library(why);
  if (!library) {
    out_errorf(kNoLibrary, why);
    return false;
  }
  std::string asked = sheet ? typed_text(sheet) : "";
  std::string asked_utf8 = gbk_as_utf8(asked);
  Worksheet worksheet;
  std::string member;
  WorkbookFault fault = read_worksheet(*library, bytes, sheet ? &asked_utf8 : nullptr, worksheet, member);
  if (fault != WorkbookFault::none) {
    tell_fault(fault, shown, worksheet, member, asked);
    return false;
  }
  std::string sheet_name = controls_shown(utf8_to_gbk_keeping_zeros(worksheet.name));
  if (worksheet.rows.empty()) {
    out_errorf(kEmptySheet, shown.c_str(), sheet_name.c_str(), sheet_list(worksheet).c_str());
    return false;
  }
  size_t head_width = worksheet.rows.front().cells.back().first + 1, cells = 0, widest = 0;
  for (const WorksheetRow& row : worksheet.rows) {
    size_t width = std::max(head_width, size_t{row.cells.back().first} + 1);
    widest = std::max(widest, width);
    cells += width;
  }
  if (cells > kMostCells) {
    out_errorf(kTooManyCells, shown.c_str(), sheet_name.c_str(), worksheet.rows.size(), widest);
    return false;
  }
  for (const WorksheetRow& row : worksheet.rows) {
    CsvRow& out = rows.emplace_back();
    out.line = row.number;
    out.fields.resize(std::max(head_width, size_t{row.cells.back().first} + 1));
    for (const auto& [column, cell] : row.cells) {
      TypedCell each;
      each.line = row.number;
      each.column = column;
      out.fields[column] = cell_text(cell, each);
      if (cell.kind != WorkbookCell::text) typed.push_back(each);
    }
  }
  return true;
}

const TypedCell* typed_cell(const std::vector<TypedCell>& typed, int line, size_t column) {
  auto found = std::lower_bound(typed.begin(), typed.end(), std::make_pair(line, column),
                                [](const TypedCell& cell, const std::pair<int, size_t>& at) {
                                  return std::make_pair(cell.line, cell.column) < at;
                                });
  return found != typed.end() && found->line == line && found->column == column ? &*found : nullptr;
}

const char* typed_cell_fault(const TypedCell& cell, const Field& field, std::string& why) {
  const CellWords* words = nullptr;
  bool birth = field.offset == offsetof(Student, birth);
  if (cell.formula) {
    words = &kNotCalculated;
  } else if (cell.kind == WorkbookCell::error) {
    words = &kErrorValue;
  } else if (cell.kind == WorkbookCell::date) {
    if (!birth)
      words = &kDateElsewhere;
    else if (cell.fault == CellFault::date_with_time)
      words = &kDateWithTime;
    else if (cell.fault == CellFault::no_such_date)
      words = &kNoSuchDate;
  } else if (cell.kind == WorkbookCell::boolean && field.is_number()) {
    words = &kBooleanNumber;
  } else if (cell.kind == WorkbookCell::number) {
    int32_t value = 0;
    CellFault fault = field.is_number() ? number_as_integer(cell.value, value) : cell.fault;
    if (fault == CellFault::rounded) words = &kRounded;
    if (fault == CellFault::not_whole) words = &kNotWhole;
    if (fault == CellFault::out_of_range) words = &kOutOfRange;
  }
  if (!words) return "";
  why = kCell + reference(cell) + " " + words->before;
  if (words->after) {
    why += cell.kind == WorkbookCell::boolean ? (cell.value != 0 ? "TRUE" : "FALSE") : cell.shown;
    why += words->after;
  }
  return why.c_str();
}
