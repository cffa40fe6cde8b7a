// CSV as RFC 4180 has it: fields apart by commas, rows ended by CR LF, a field in double quotes when it
// holds a comma, a quote or a line break, with each of its quotes doubled. Read as spreadsheets write it:
// a line may end in LF or CR alone too, and the fields may be apart by tabs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CsvRow {
  int line = 0;  // the line of the text that the row starts on, from 1
  std::vector<std::string> fields;
};

struct CsvError {
  enum What {
    none,
    open_quote,   // the text ends inside a quoted field
    after_quote,  // a quoted field's closing quote is followed by something other than a comma or line end
  } what = none;
  int line = 0;  // where the quoted field starts
};

// Splits `text` into its rows of fields apart by `separator`, stopping at the first malformed quote. A
// quote inside a field that does not start with one is taken as it is. Outside quotes each CR LF, LF and
// CR alone ends a line; a line end after the last row starts no row of its own.
CsvError read_csv(std::string_view text, std::vector<CsvRow>& rows, char separator = ',');

// The separator of the fields of a text's first line that holds anything: a tab when that line has one
// and no comma, a comma otherwise. For text in an encoding where these bytes are always themselves
// (ASCII, UTF-8, GBK).
char head_separator(std::string_view text);

// Appends `field` as one CSV field, quoted when it has to be.
void append_csv_field(std::string_view field, std::string& out);
