// A register from a spreadsheet: the rows of a class list added to the store file.
#pragma once

#include "app/import_encoding.h"

// What the file is: as --import names it, or as its first bytes show it.
enum class ImportFormat { by_content, csv, xlsx };

struct ImportOptions {
  const char* name = "-";      // the file, as typed; "-" for standard input
  const char* fill = nullptr;  // the text for every blank text cell, as typed; none when null
  Encoding encoding = Encoding::guess;
  ImportFormat format = ImportFormat::by_content;
  const char* sheet = nullptr;  // the workbook's sheet to read, as typed; the first one when null
};

// Reads the class list (CSV, or cells apart by tabs, in UTF-8, GBK or UTF-16 with its mark) and adds its
// rows after the register's records, saving the store file once. A first row that names fields is the
// head: its columns are matched to the fields by their names and the others are left out; without one,
// the rows hold the eight fields in the store's order. Every row is checked first: on any fault nothing
// is written, and each fault is told on standard error with its line and field. Nothing is written either
// for a text that reads validly two ways, an input without a row, or when a way-out signal comes before
// the store file is replaced. Takes the store's lock, as the menu program does. Returns the exit code.
//
// Its parts: import_source (where the rows come from; import_text reads a text), import_encoding (the
// encoding of a text), import_head (the head row's mapping), import_records (cells to records) and
// import_save (the save).
int import_csv(const ImportOptions& options);
