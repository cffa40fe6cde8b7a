#include "app/export_csv.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/export_output.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "store/record.h"
#include "store/store_file.h"
#include "text/csv.h"
#include "text/utf8_or_gbk.h"

namespace {

constexpr char kNotWritten[] = "qingtong：导出的内容未能全部写到标准输出。\n";

// A text that a spreadsheet would take for a formula (or that starts with the apostrophe that marks a
// text) gets one apostrophe before it, so that the cell shows the text; the import takes it off again.
bool needs_guard(const char* text) { return *text && std::strchr("=+-@'", *text); }

void append_text(const char* gbk, std::string& row) {
  std::string utf8;
  if (needs_guard(gbk)) utf8 = '\'';
  to_utf8(gbk, std::strlen(gbk), utf8);
  append_csv_field(utf8, row);
}

void append_number(long value, std::string& row) { row += std::to_string(value); }

void append_row(const Student& r, std::string& csv) {
  const char* separator = "";
  for (const Field& field : kFields) {
    csv += separator;
    separator = ",";
    if (field.is_number())
      append_number(field.number(r), csv);
    else
      append_text(field.text(r), csv);
  }
  csv += "\r\n";
}

void append_head(std::string& csv) {
  const char* separator = "";
  for (const Field& field : kFields) {
    csv += separator;
    separator = ",";
    to_utf8(field.label, std::strlen(field.label), csv);
  }
  csv += "\r\n";
}

}  // namespace

int export_csv(bool bom) {
  Load load;
  if (!load_for_export(load)) return 1;
  std::string csv;
  if (bom) csv = kUtf8Bom;
  append_head(csv);
  for (int i = 0; i < load.count; ++i) append_row(s[i], csv);
  return hand_out(csv, load, kNotWritten);
}
