// Where a class list's rows come from: the input named on the command line, read whole, and the reader
// that its bytes call for.
#pragma once

#include <string>

#include "app/import_csv.h"
#include "app/import_rows.h"

// The rows of the input that `options` name (a file, or standard input for "-"), each fault told; false
// when there was one, or when a way-out signal came before the input was whole. `shown` is the input's
// name as a notice shows it.
bool read_rows(const ImportOptions& options, const std::string& shown, ImportRows& rows);
