// The head row of a class list: which field each of its columns holds, by the names offices give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "app/import_rows.h"
#include "store/record.h"

// The names by which a head row may call each field, in the order of kFields, as they are compared:
// without blanks, in lower case; a field's list ends at its first empty name.
constexpr size_t kMostHeadNames = 10;
extern const std::string_view kHeadNames[std::size(kFields)][kMostHeadNames];

// The field that a head cell names, or -1; blanks and the case of ASCII letters do not count.
int field_named(std::string_view cell);

// A row that names a field in one of its cells.
bool is_head(const CsvRow& row);

// Which column of the rows holds each field, and how many columns they have.
struct Columns {
  size_t of_field[std::size(kFields)] = {0, 1, 2, 3, 4, 5, 6, 7};  // without a head row, the store's order
  size_t count = std::size(kFields);
  std::string left_out;  // for the summary: the columns that hold no field
};
constexpr size_t kNoColumn = SIZE_MAX;

// The columns of the fields that the head row names, each fault told (a field named twice, fields not
// named); false when there was one. `shown` is the input's name as a notice shows it.
bool read_head(const CsvRow& head, const std::string& shown, Columns& columns);
