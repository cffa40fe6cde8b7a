#include "text/csv.h"

namespace {

struct Reader {
  std::string_view text;
  char newline = '\n';  // CR in a text without an LF: old spreadsheets end their lines so
  size_t at = 0;
  int line = 1;

  bool ended() const { return at == text.size(); }
  // The length of the line end at `at`: 2 for CR LF, 1 for LF (or the CR of a text without LF), 0 for none.
  size_t line_end() const {
    if (!ended() && text[at] == newline) return 1;
    return text.compare(at, 2, "\r\n") == 0 ? 2 : 0;
  }
  // After a field: true when a comma follows, so that another field of the row comes.
  bool next_field() {
    if (!ended() && text[at] == ',') {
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
        if (text.compare(at + 1, 1, "\"") != 0) break;
        ++at;
      }
      if (c == newline) ++line;
      field += c;
    }
    ++at;
    if (!ended() && text[at] != ',' && line_end() == 0) return {CsvError::after_quote, start};
    return {};
  }

  void plain(std::string& field) {
    while (!ended() && text[at] != ',' && line_end() == 0) field += text[at++];
  }
};

}  // namespace

CsvError read_csv(std::string_view text, std::vector<CsvRow>& rows) {
  Reader in{text, text.find('\n') == std::string_view::npos ? '\r' : '\n'};
  while (!in.ended()) {
    CsvRow& row = rows.emplace_back();
    row.line = in.line;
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
