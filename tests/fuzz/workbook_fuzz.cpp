// The workbook reader over random archives: it ends without a sanitizer report or a hang, tells a fault or
// gives rows whose cells stand in ascending columns, each with a value; a number's text reads back as the
// same number, and a date's text is eight digits. The kind of file by its first bytes runs over the same
// bytes.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/workbook_cells.h"
#include "app/xlsx_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  file_kind(bytes);
  const char* why = "";
  const WorkbookLibrary* library = workbook_library(why);
  FUZZ_CHECK(library);
  Worksheet sheet;
  std::string member;
  if (read_worksheet(*library, bytes, nullptr, sheet, member) != WorkbookFault::none) return 0;
  FUZZ_CHECK(!sheet.sheet_names.empty() && sheet.name == sheet.sheet_names.front());
  for (const WorksheetRow& row : sheet.rows) {
    FUZZ_CHECK(row.number >= 1 && !row.cells.empty());
    for (size_t i = 0; i < row.cells.size(); ++i) {
      const auto& [column, cell] = row.cells[i];
      FUZZ_CHECK(i == 0 || row.cells[i - 1].first <= column);
      FUZZ_CHECK(cell.kind != WorkbookCell::empty || cell.formula);
      std::string text;
      if (cell.kind == WorkbookCell::number && number_as_text(cell.value, text) == CellFault::none) {
        double back = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
        FUZZ_CHECK(error == std::errc() && end == text.data() + text.size() && back == cell.value);
        FUZZ_CHECK(text.find_first_of("eE") == std::string::npos);
      }
      if (cell.kind == WorkbookCell::date && date_as_text(cell.value, text) == CellFault::none)
        FUZZ_CHECK(text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos);
    }
  }
  return 0;
}
