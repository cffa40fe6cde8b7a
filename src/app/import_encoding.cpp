#include "app/import_encoding.h"

#include <algorithm>
#include <vector>

#include "app/import_head.h"
#include "app/import_rows.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "text/codec.h"
#include "text/controls.h"
#include "text/csv.h"
#include "text/utf8_or_gbk.h"

namespace {

constexpr char kTwoReadings[] =
    "qingtong：%s 第 %d 行第 %zu 项按 UTF-8 是“%s”，按 GBK 是“%s”；请用 --encoding utf-8 或 --encoding gbk "
    "说明文件的编码，未导入任何记录。\n";
constexpr char kNotUtf8[] = "qingtong：%s 第 %d 行不是有效的 UTF-8 文字，未导入任何记录。\n";
constexpr char kBomNotGbk[] =
    "qingtong：%s 以 UTF-8 的字节顺序标记开头，不是 GBK 文字；请去掉 --encoding gbk，未导入任何记录。\n";

std::string utf8_as_gbk(std::string_view utf8) {
  std::string gbk;
  from_utf8(utf8.data(), utf8.size(), true, gbk);
  return gbk;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Tells the first field of `text` that reads as other characters in UTF-8 than in GBK.
void tell_two_readings(std::string_view text, const std::string& shown) {
  std::vector<CsvRow> rows;
  read_csv(text, rows);  // a malformed quote is one in either reading: the rows before it tell
  for (const CsvRow& row : rows) {
    for (size_t i = 0; i < row.fields.size(); ++i) {
      if (is_ascii(row.fields[i])) continue;
      out_errorf(kTwoReadings, shown.c_str(), row.line, i + 1,
                 controls_shown(utf8_as_gbk(row.fields[i])).c_str(), controls_shown(row.fields[i]).c_str());
      return;
    }
  }
}

// The line of the first byte of `text` that is no UTF-8.
int line_not_utf8(std::string_view text) {
  int line = 1;
  for (size_t start = 0; start < text.size(); ++line) {
    size_t end = std::min(text.find('\n', start), text.size());
    if (!valid_utf8(text.substr(start, end - start))) break;
    start = end + 1;
  }
  return line;
}

// The encoding in which the first row's text beyond ASCII names fields, when it does so in one reading
// alone (as the export's own head does in UTF-8); otherwise guess, for the text does not tell.
Encoding encoding_by_head(std::string_view text) {
  std::vector<CsvRow> rows;
  read_csv(text, rows);  // the same rows in either reading: no byte of a character is a comma or a quote
  auto head = std::find_if(rows.begin(), rows.end(), [](const CsvRow& row) { return !is_blank(row); });
  if (head == rows.end()) return Encoding::guess;
  bool names_in_utf8 = false, names_in_gbk = false;
  for (const std::string& cell : head->fields) {
    if (is_ascii(cell)) continue;
    names_in_utf8 |= field_named(utf8_as_gbk(cell)) >= 0;
    names_in_gbk |= field_named(cell) >= 0;
  }
  if (names_in_utf8 == names_in_gbk) return Encoding::guess;
  return names_in_utf8 ? Encoding::utf8 : Encoding::gbk;
}

}  // namespace

bool as_gbk(std::string_view text, Encoding encoding, const std::string& shown, std::string& gbk) {
  size_t bom = utf8_bom_length(text);
  if (bom && encoding == Encoding::gbk) {  // the mark says otherwise: neither reading is taken on a guess
    out_errorf(kBomNotGbk, shown.c_str());
    return false;
  }
  std::string_view body = text.substr(bom);
  if (bom) encoding = Encoding::utf8;
  bool utf8 = encoding != Encoding::gbk && valid_utf8(body);
  if (encoding == Encoding::guess && utf8 && !is_ascii(body)) {
    encoding = valid_gbk(body) ? encoding_by_head(body) : Encoding::utf8;
    if (encoding == Encoding::guess) {
      tell_two_readings(body, shown);
      return false;
    }
  }
  if (encoding != Encoding::utf8) {
    gbk = body;
    return true;
  }
  if (!utf8) {
    out_errorf(kNotUtf8, shown.c_str(), line_not_utf8(body));
    return false;
  }
  gbk = utf8_as_gbk(body);
  return true;
}
