/*
 * Turns a text class list into rows in two steps, conversion to GBK and then CSV parsing, and
 * stops at the first that fails.
 */
#include "app/import_text.h"

#include "text/csv.h"

namespace {

constexpr char kOpenQuote[] = "引号到文件末尾仍未闭合";
constexpr char kAfterQuote[] = "右引号后只能是逗号或换行";

}  // namespace

bool text_rows(std::string_view bytes, Encoding encoding, const std::string& shown, ImportRows& rows) {
  std::string gbk;
  if (!as_gbk(bytes, encoding, shown, gbk)) return false;
  // The separator is judged from the converted text, so the conversion has to come first.
  if (CsvError error = read_csv(gbk, rows.rows, head_separator(gbk)); error.what != CsvError::none) {
    tell_row_fault(shown, error.line, error.what == CsvError::open_quote ? kOpenQuote : kAfterQuote);
    tell_nothing_imported(shown);
    return false;
  }
  return true;
}
