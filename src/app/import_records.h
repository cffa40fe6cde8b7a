// A class list's cells as the register's records: each cell checked against its field's rules.
#pragma once

#include <string>
#include <vector>

#include "app/import_head.h"
#include "app/import_rows.h"
#include "store/student.h"

// The records of a class list, and what its summary tells beside their count.
struct ClassList {
  std::vector<Student> records;
  Columns columns;  // their `left_out` names the columns that hold no field
};

// The records of the rows after the register's N: a first row that names fields is the head (its
// columns are matched to the fields, the others left out), and without one the rows hold the eight
// fields in the store's order; rows of empty cells are skipped. Each blank text cell is filled with
// `fill` where it is given (GBK). Every fault is told with its line and field; false when there was one,
// or when the register could not hold them all. `shown` is the input's name as a notice shows it.
bool to_records(const ImportRows& rows, const std::string* fill, const std::string& shown, ClassList& list);
