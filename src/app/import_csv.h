// A register from a spreadsheet: the rows of a CSV file added to the store file.
#pragma once

// Reads the CSV file `name` ("-": standard input), in UTF-8 or GBK, and adds its rows after the register's
// records, saving the store file once. A head row of the field names that the export writes is skipped.
// Every row is checked first: on any fault nothing is written, and each fault is told on standard error
// with its line and field. Takes the store's lock, as the menu program does. Returns the exit code.
int import_csv(const char* name);
