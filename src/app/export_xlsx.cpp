#include "app/export_xlsx.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/export_output.h"
#include "app/private_folder.h"
#include "app/xlsx_library.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/record.h"
#include "store/store_file.h"
#include "text/codec.h"

namespace {

constexpr char kAtTerminal[] =
    "qingtong：工作簿不能显示在终端上，请把标准输出重定向到文件，例如：" QINGTONG_COMMAND
    " --export xlsx > 名册.xlsx\n";
constexpr char kNoLibrary[] = "qingtong：无法导出 xlsx：%s。\n";
constexpr char kNoFolder[] = "qingtong：无法在临时文件夹中建立工作簿的文件夹（%s），未导出。\n";
constexpr char kNotMade[] = "qingtong：工作簿未能写成（%s），未导出。\n";
constexpr char kNotWritten[] = "qingtong：导出的工作簿未能全部写到标准输出。\n";
// The sheet's name, in UTF-8 as the library takes every text: "学生名册".
constexpr char kSheet[] = "\xe5\xad\xa6\xe7\x94\x9f\xe5\x90\x8d\xe5\x86\x8c";
constexpr char kWorkbookName[] = "register.xlsx";  // ASCII and relative, for the library's narrow fopen

// A workbook's text reads "_xHHHH_" (four hexadecimal digits) as the escape of the character U+HHHH, and
// some readers take fewer digits too ("_x4_"). The underscore that starts each such run in `utf8` is
// written as "_x005F_", the escape of the underscore itself, so that the text reads back as it stands
// ("_x0041_x0042_" has two runs, its middle underscore ending the one and starting the other).
std::string escaped_for_workbook(std::string_view utf8) {
  auto starts_escape = [&](size_t at) {
    if (utf8.substr(at, 2) != "_x") return false;
    size_t digits = 0;
    while (digits < 4 && at + 2 + digits < utf8.size() &&
           std::isxdigit(static_cast<unsigned char>(utf8[at + 2 + digits])))
      ++digits;
    return digits > 0 && at + 2 + digits < utf8.size() && utf8[at + 2 + digits] == '_';
  };
  std::string written;
  for (size_t at = 0; at < utf8.size(); ++at) {
    if (starts_escape(at))
      written += "_x005F_";
    else
      written += utf8[at];
  }
  return written;
}

// How many columns a spreadsheet takes to show `utf8`: two for a character beyond ASCII (a Chinese
// character is as wide as two Latin letters), one for each other.
size_t columns_of(std::string_view utf8) {
  size_t columns = 0;
  for (char c : utf8) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) ++columns;
    if (byte >= 0xc0) columns += 2;
  }
  return columns;
}

// Writes the sheet of `count` records; the library keeps the first error, which workbook_close returns.
void write_sheet(const XlsxLibrary& x, lxw_workbook* book, const Student* records, int count) {
  lxw_worksheet* sheet = x.workbook_add_worksheet(book, kSheet);
  lxw_format* head = x.workbook_add_format(book);
  x.format_set_bold(head);
  lxw_format* text = x.workbook_add_format(book);
  x.format_set_num_format(text, "@");  // a value typed over one stays text too
  size_t widths[std::size(kFields)] = {};
  for (size_t column = 0; column < std::size(kFields); ++column) {
    const Field& field = kFields[column];
    std::string label = gbk_as_utf8(field.label);
    x.worksheet_write_string(sheet, 0, lxw_col_t(column), label.c_str(), head);
    widths[column] = columns_of(label);
    for (int row = 0; row < count; ++row) {
      const Student& record = records[row];
      std::string value =
          field.is_number() ? std::to_string(field.number(record)) : gbk_as_utf8(field.text(record));
      widths[column] = std::max(widths[column], columns_of(value));
      if (field.is_number())
        x.worksheet_write_number(sheet, lxw_row_t(row + 1), lxw_col_t(column), field.number(record), nullptr);
      else
        x.worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(column),
                                 escaped_for_workbook(value).c_str(), text);
    }
    x.worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), double(widths[column] + 1), nullptr);
  }
  x.worksheet_freeze_panes(sheet, 1, 0);
  x.worksheet_repeat_rows(sheet, 0, 0);
  x.worksheet_fit_to_pages(sheet, 1, 0);
}

// The workbook's bytes, written by the library into the private folder, the working directory; false,
// told, when it could not be made. The library's own lines about a failure never reach the user: the
// program tells the cause it left in errno.
bool make_workbook(const XlsxLibrary& x, const PrivateFolder& folder, const Student* records, int count,
                   std::string& bytes) {
  int cause = 0;
  {
    LibraryMuted muted;
    char here[] = ".";  // the library's temporary files stand beside the workbook
    lxw_workbook_options options{};
    options.tmpdir = here;
    errno = 0;
    lxw_workbook* book = x.workbook_new_opt(kWorkbookName, &options);
    if (!book) {
      cause = errno ? errno : ENOMEM;
    } else {
      write_sheet(x, book, records, count);
      errno = 0;
      if (x.workbook_close(book) != LXW_NO_ERROR) cause = errno ? errno : EIO;
    }
  }
  if (!cause) cause = folder.read_file(bytes);
  if (cause) out_errorf(kNotMade, why_failed(cause));
  return !cause;
}

}  // namespace

int export_xlsx() {
  if (output_at_terminal()) {
    out_error(kAtTerminal);
    return 1;
  }
  const char* why = "";
  const XlsxLibrary* library = xlsx_library(why);
  if (!library) {
    out_errorf(kNoLibrary, why);
    return 1;
  }
  Load load;
  if (!load_for_export(load)) return 1;
  std::string bytes;
  {
    PrivateFolder folder(kWorkbookName);  // gone before the workbook is written out, however long that takes
    if (folder.error()) {
      out_errorf(kNoFolder, why_failed(folder.error()));
      return 1;
    }
    if (!make_workbook(*library, folder, s, load.count, bytes)) return 1;
  }
  if (asked_to_end()) return 1;
  return hand_out(bytes, load, kNotWritten);
}
