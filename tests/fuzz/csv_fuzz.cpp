// The CSV reader over random texts: it ends without a sanitizer report, every row starts on a line of the
// text (CR LF, LF and CR alone each end one), and the rows it reads, written back with the
// program's quoting, read back as the same rows. The rule that tells UTF-8 from GBK runs over the same
// texts, whole and cut short.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "text/csv.h"
#include "text/utf8_or_gbk.h"

namespace {

std::string written(const std::vector<CsvRow>& rows) {
  std::string text;
  for (const CsvRow& row : rows) {
    for (size_t i = 0; i < row.fields.size(); ++i) {
      if (i > 0) text += ',';
      append_csv_field(row.fields[i], text);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Lines end in CR LF, LF or CR alone.
  size_t lines = 1;
  for (size_t i = 0; i < size; ++i)
    lines += text[i] == '\n' ? i == 0 || text[i - 1] != '\r' : text[i] == '\r';

  std::vector<CsvRow> rows;
  CsvError error = read_csv(text, rows);
  int last_line = 0;
  for (const CsvRow& row : rows) {
    FUZZ_CHECK(row.line > last_line && size_t(row.line) <= lines && !row.fields.empty());
    last_line = row.line;
  }
  if (error.what != CsvError::none) {
    FUZZ_CHECK(error.line >= 1 && size_t(error.line) <= lines);
  } else {
    std::vector<CsvRow> again;
    FUZZ_CHECK(read_csv(written(rows), again).what == CsvError::none && again.size() == rows.size());
    for (size_t i = 0; i < rows.size(); ++i) FUZZ_CHECK(again[i].fields == rows[i].fields);
  }

  // A byte-order mark always decides; a text that reads as UTF-8 has something beyond ASCII and no zero.
  bool utf8 = reads_as_utf8(text);
  if (utf8 && !utf8_bom_length(text)) {
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
    bool beyond_ascii = false;
    for (char c : text) beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
    FUZZ_CHECK(beyond_ascii);
  }
  reads_as_utf8(text.substr(0, size / 2), false);
  return 0;
}
