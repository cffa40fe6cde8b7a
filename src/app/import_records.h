// A class list's cells as the register's records: each cell checked against its field's rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/import_head.h"
#include "app/import_rows.h"
#include "store/student.h"

// A number cell whose leading zeros were not kept, for the summary.
struct LeadingZeros {
  int line = 0;
  const char* field = "";  // its label
  std::string cell;        // as it stood
  int32_t stored = 0;
};

// The first date cell stored in the birth field as YYYYMMDD, for the summary (line 0: there was none).
struct StoredDate {
  int line = 0;
  std::string stored;
};

// The records of a class list, and what its summary tells beside their count.
struct ClassList {
  std::vector<Student> records;
  Columns columns;                  // their `left_out` names the columns that hold no field
  std::vector<LeadingZeros> zeros;  // the first of each number field, in the order they were found
  StoredDate date;
};

// Why the text of --fill (GBK, not empty) can fill no cell, whatever the cell's room; "" when it can.
const char* fill_fault(std::string_view fill);

// The records of the rows after the register's N: a first row that names fields is the head (its
// columns are matched to the fields, the others left out), and without one the rows hold the eight
// fields in the store's order; blank rows (their cells empty or blanks alone) are skipped. Each blank text
// cell (or one of the export's guard alone) is filled with `fill` where it is given (GBK, a word that
// fill_fault passes), as it stands; a field it does not fit is told once.
// Every fault is told with its line and field; false when there was one, or when the register could not hold
// them all. `shown` is the input's name as a notice shows it.
bool to_records(const ImportRows& rows, const std::string* fill, const std::string& shown, ClassList& list);
