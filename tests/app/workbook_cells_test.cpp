// What a workbook's number and date cells become: the format codes that make a number a date, the days of
// both date systems and the phantom 29 February 1900, and a number's text without an exponent.
#include "app/workbook_cells.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WorkbookCells, TellsADateFormatByItsIdOrItsCode) {
  struct Case {
    int id;
    const char* code;
    bool date;
  } cases[] = {
      {14, "", true},
      {22, "", true},
      {27, "", true},
      {31, "", true},
      {36, "", true},
      {50, "", true},
      {58, "", true},
      {0, "", false},
      {13, "", false},
      {23, "", false},
      {37, "", false},
      {45, "", false},
      {49, "", false},
      {59, "", false},
      {164, "yyyy\"年\"m\"月\"d\"日\"", true},
      {164, "[$-804]yyyy/m/d;@", true},
      {164, "mmm", true},  // a month alone
      {164, "yyyy\\-mm\\-dd", true},
      {164, "General", false},
      {164, "0.00", false},
      {164, "#,##0\"元\"", false},
      {164, "0\" days\"", false},  // y and d inside quotes
      {164, "[Red]0.0", false},    // d inside brackets
      {164, "0\\d", false},        // an escaped d
      {164, "h:mm", false},        // an m after an h: minutes
      {164, "h:mm AM/PM", false},  // nor is the M of AM/PM a month
      {164, "mm:ss", false},       // an m before an s: minutes
      {164, "[h]:mm:ss", false},   // elapsed hours
      {164, "[mm]:ss", false},
      {164, "yyyy-mm-dd h:mm", true},
      {164, "m/d h:mm", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.code);
    EXPECT_EQ(is_date_format(c.id, c.code), c.date);
  }
}

TEST(WorkbookCells, ADateCellIsItsDayInBothSystemsAndNoDayThatNeverWas) {
  struct Case {
    double serial;
    const char* text;  // empty: refused with `fault`
    CellFault fault = CellFault::none;
  } cases[] = {
      {1, "19000101"},
      {59, "19000228"},
      {60, "", CellFault::no_such_date},  // 29 February 1900, which the 1900 system counts and never was
      {61, "19000301"},
      {40537, "20101225"},
      {serial_from_1904(0), "19040101"},
      {serial_from_1904(39075), "20101225"},
      {2958465, "99991231"},
      {2958466, "", CellFault::no_such_date},
      {0, "", CellFault::no_such_date},
      {-1, "", CellFault::no_such_date},
      {40537.5, "", CellFault::date_with_time},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    std::string text;
    EXPECT_EQ(date_as_text(c.serial, text), c.fault);
    EXPECT_EQ(text, c.text);  // nothing written for a fault
  }
  EXPECT_EQ(serial_of_date(1900, 2, 28), 59);
  EXPECT_EQ(serial_of_date(1900, 3, 1), 61);
  EXPECT_EQ(serial_of_date(2010, 12, 25), 40537);
}

TEST(WorkbookCells, ANumberIsAllItsDigitsOrItsShortestDecimal) {
  struct Case {
    double number;
    const char* text;
    CellFault fault = CellFault::none;
  } cases[] = {
      {13800000000, "13800000000"},
      {999999999999999, "999999999999999"},
      {1e15, "", CellFault::rounded},  // a sixteenth digit: the spreadsheet kept 15
      {12345678901234567.0, "", CellFault::rounded},
      {-5, "-5"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {2.5e-7, "0.00000025"},
      {123456.789, "123456.789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text;
    EXPECT_EQ(number_as_text(c.number, text), c.fault);
    EXPECT_EQ(text, c.text);  // nothing written for a fault
  }
  int32_t value = 0;
  EXPECT_EQ(number_as_integer(2147483647, value), CellFault::none);
  EXPECT_EQ(value, 2147483647);
  EXPECT_EQ(number_as_integer(-2147483648.0, value), CellFault::none);
  EXPECT_EQ(value, -2147483648);
  EXPECT_EQ(number_as_integer(2147483648.0, value), CellFault::out_of_range);
  EXPECT_EQ(number_as_integer(12.5, value), CellFault::not_whole);
}

TEST(WorkbookCells, ColumnsAreNamedByTheirLetters) {
  EXPECT_EQ(column_letters(0), "A");
  EXPECT_EQ(column_letters(25), "Z");
  EXPECT_EQ(column_letters(26), "AA");
  EXPECT_EQ(column_letters(701), "ZZ");
  EXPECT_EQ(column_letters(16383), "XFD");
}

}  // namespace
