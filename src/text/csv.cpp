/*
 * Splits text into rows with one cursor that the reading steps share, and writes single fields
 * back, quoted where needed. read_csv chooses quoted or plain by a field's first character; on
 * success either leaves the cursor on a separator, a line end or the end of the text, and
 * next_field steps over that and tells whether the row goes on.
 */
#include "text/csv.h"

namespace {

struct Reader {
  std::string_view text;
  char separator = ',';
  size_t at = 0;
  int line = 1;

  bool ended() const { return at == text.size(); }
  // The length of the line end at `at`: 2 for CR LF, 1 for LF or CR alone, 0 for none.
  size_t line_end() const {
    if (ended()) return 0;
    if (text[at] == '\n') return 1;
    if (text[at] != '\r') return 0;
    return text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
  }
  // After a field: true when a separator follows, so that another field of the row comes.
  bool next_field() {
    if (!ended() && text[at] == separator) {
      ++at;
      return true;
    }
    if (size_t end = line_end()) {
      at += end;
      ++line;
    }
    return false;
  }

  CsvError quoted(std::string& field) {
    int start = line;
    for (++at;; ++at) {
      if (ended()) return {CsvError::open_quote, start};
      char c = text[at];
      if (c == '"') {
        // compare clips its count at the end of the text, so a quote that is the last byte closes
        // the field.
        if (text.compare(at + 1, 1, "\"") != 0) break;
        ++at;
      }
      if (size_t end = line_end()) {  // kept in the field as it stands, counted as one line
        field.append(text, at, end);
        // The loop's own ++at takes the last byte of the line end.
        at += end - 1;
        ++line;
        continue;
      }
      field += c;
    }
    ++at;
    if (!ended() && text[at] != separator && line_end() == 0) return {CsvError::after_quote, start};
    return {};
  }

  void plain(std::string& field) {
    while (!ended() && text[at] != separator && line_end() == 0) field += text[at++];
  }
};

}  // namespace

CsvError read_csv(std::string_view text, std::vector<CsvRow>& rows, char separator) {
  Reader in{text, separator};
  while (!in.ended()) {
    CsvRow& row = rows.emplace_back();
    row.line = in.line;
    // The body runs before the test, so a separator at the very end still gives an empty last
    // field: "a," has two fields, and a blank line has one.
    do {
      std::string& field = row.fields.emplace_back();
      if (!in.ended() && text[in.at] == '"') {
        if (CsvError error = in.quoted(field); error.what != CsvError::none) return error;
      } else {
        in.plain(field);
      }
    } while (in.next_field());
  }
  return {};
}

char head_separator(std::string_view text) {
  size_t start = text.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return ',';
  // Without a later line end the count is huge, and substr clips it to the rest of the text.
  std::string_view head = text.substr(start, text.find_first_of("\r\n", start) - start);
  return head.find('\t') != std::string_view::npos && head.find(',') == std::string_view::npos ? '\t' : ',';
}

void append_csv_field(std::string_view field, std::string& out) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}
