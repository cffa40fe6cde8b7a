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
constexpr char kNotUtf16[] = "qingtong：%s 第 %d 行不是有效的 UTF-16 文字，未导入任何记录。\n";
constexpr char kMarkNotEncoding[] =
    "qingtong：%s 以 %s 的字节顺序标记开头，不是 %s 文字；请去掉 --encoding %s，未导入任何记录。\n";
constexpr char kUtf16WithoutMark[] =
    "qingtong：%s 像是没有字节顺序标记的 UTF-16 文字；请在保存时选带标记的 UTF-16（Unicode 文本）或 "
    "UTF-8，未导入任何记录。\n";

// UTF-8 as GBK for a notice: a byte that is no character, and a zero byte, as '?'.
std::string utf8_as_gbk(std::string_view utf8) {
  std::string gbk;
  from_utf8(utf8.data(), utf8.size(), true, gbk);
  return gbk;
}

// The line of a text read a character at a time, its line ends counted as the CSV reader counts them: CR
// LF as one, LF and CR alone each one.
struct LineCount {
  int line = 1;
  char32_t before = 0;
  void see(char32_t c) {
    line += c == '\r' || (c == '\n' && before != '\r');
    before = c;
  }
};

// The line of the first byte of `text` that is no UTF-8.
int line_not_utf8(std::string_view text) {
  LineCount lines;
  for (size_t at = 0; at < text.size();) {
    Decoded c = decode_utf8(text.substr(at));
    if (c.length == 0 || c.length > text.size() - at) break;
    lines.see(c.code);
    at += c.length;
  }
  return lines.line;
}

// Zero bytes on one side of the byte pairs, a quarter of the pairs or more and some of them beside line
// ends, tabs or commas on the other: UTF-16 of that byte order without its mark, whose separators, digits
// and Latin letters all have a zero byte. A stray zero byte of UTF-8 or GBK text is one among many pairs.
bool looks_like_utf16(std::string_view text) {
  size_t zeros[2] = {0, 0};         // at the even bytes (UTF-16 BE's high bytes), at the odd ones (LE's)
  bool beside[2] = {false, false};  // ... beside a line end, a tab or a comma
  auto is_mark = [](char c) { return c == '\n' || c == '\r' || c == '\t' || c == ','; };
  size_t pairs = text.size() / 2;
  for (size_t at = 0; at + 1 < text.size(); at += 2) {
    char even = text[at], odd = text[at + 1];
    zeros[0] += even == 0;
    zeros[1] += odd == 0;
    beside[0] |= even == 0 && is_mark(odd);
    beside[1] |= odd == 0 && is_mark(even);
  }
  for (int side : {0, 1})
    if (beside[side] && zeros[side] > zeros[1 - side] && zeros[side] * 4 >= pairs) return true;
  return false;
}

const char* encoding_name(Encoding encoding) { return encoding == Encoding::gbk ? "GBK" : "UTF-8"; }
const char* option_spelling(Encoding encoding) { return encoding == Encoding::gbk ? "gbk" : "utf-8"; }

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Tells the first field of `text` that reads as other characters in UTF-8 than in GBK.
void tell_two_readings(std::string_view text, const std::string& shown) {
  std::vector<CsvRow> rows;
  // A malformed quote is one in either reading: the rows before it tell.
  read_csv(text, rows, head_separator(text));
  for (const CsvRow& row : rows) {
    for (size_t i = 0; i < row.fields.size(); ++i) {
      if (is_ascii(row.fields[i])) continue;
      out_errorf(kTwoReadings, shown.c_str(), row.line, i + 1,
                 controls_shown(utf8_as_gbk(row.fields[i])).c_str(), controls_shown(row.fields[i]).c_str());
      return;
    }
  }
}

// The encoding in which the first row's text beyond ASCII names fields, when it does so in one reading
// alone (as the export's own head does in UTF-8); otherwise guess, for the text does not tell.
Encoding encoding_by_head(std::string_view text) {
  std::vector<CsvRow> rows;
  // The same rows in either reading: no byte of a character is a separator, a quote or a line end.
  read_csv(text, rows, head_separator(text));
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
  Utf16Mark utf16 = utf16_mark(text);
  size_t bom = utf8_bom_length(text);
  if ((bom || utf16 != Utf16Mark::none) && encoding != Encoding::guess &&
      !(bom && encoding == Encoding::utf8)) {  // the mark says otherwise: neither is taken on a guess
    out_errorf(kMarkNotEncoding, shown.c_str(), bom ? "UTF-8" : "UTF-16", encoding_name(encoding),
               option_spelling(encoding));
    return false;
  }
  if (utf16 != Utf16Mark::none) {
    std::string utf8;  // each unit that is no character a byte that is no UTF-8
    utf16_bytes_to_utf8(text.substr(kUtf16BomLength), utf16 == Utf16Mark::big_endian, utf8);
    if (!valid_utf8(utf8)) {
      out_errorf(kNotUtf16, shown.c_str(), line_not_utf8(utf8));
      return false;
    }
    gbk = utf8_to_gbk_keeping_zeros(utf8);
    return true;
  }
  if (looks_like_utf16(text)) {
    out_errorf(kUtf16WithoutMark, shown.c_str());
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
  gbk = utf8_to_gbk_keeping_zeros(body);
  return true;
}
