// What a workbook's cell of each type becomes in a field of the register: the rules of the workbook
// import that need no workbook, on a cell's number, date format and date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A cell's value as the workbook holds it.
struct WorkbookCell {
  enum Kind {
    empty,    // no value: left out of the XML, or a formula that was never calculated (`formula` then)
    text,     // `string`, UTF-8
    number,   // `value`
    date,     // `value`: a number whose format is a date, as days since 30 December 1899, as the 1900
              // date system counts them (1 is 1 January 1900, 60 the 29 February 1900 that never was)
    boolean,  // `value`: 0 or 1
    error,    // `string`: the error's code, such as #N/A
  } kind = empty;
  bool formula = false;  // a formula whose result was not saved with it
  double value = 0;
  std::string string;
};

// Whether a number format is one of a date (or a date and a time): one of the built-in formats 14 to 22
// and the East-Asian built-ins 27 to 36 and 50 to 58, or a format code with a year, month or day in it
// outside quotes, brackets and escapes (an m after an h, or before an s, being minutes).
bool is_date_format(int id, std::string_view code);

// How a cell fails to be a field's value.
enum class CellFault {
  none,
  rounded,         // a whole number of more than 15 digits: the spreadsheet kept only 15 of them
  not_whole,       // a number field's number with a fraction
  out_of_range,    // a number field's whole number beyond 32 bits
  date_with_time,  // a date with a time of day
  no_such_date,    // 29 February 1900, 0 January 1900, or beyond 9999
};

// The text of a cell of a number for a text field: all the digits of a whole number, otherwise the
// shortest decimal that reads back as the same number; never with an exponent.
CellFault number_as_text(double number, std::string& text);

// The value of a cell of a number for a number field.
CellFault number_as_integer(double number, int32_t& value);

// The date of a date cell as YYYYMMDD.
CellFault date_as_text(double serial, std::string& text);

// The 1900 system's day of a date (year, month and day each in range), or of a date of the 1904 system's
// serial `serial_1904`.
double serial_of_date(int year, int month, int day);
inline double serial_from_1904(double serial_1904) { return serial_1904 + 1462; }

// The column letters of a cell's column, from 0 for A.
std::string column_letters(unsigned column);
