// The register as CSV, for a spreadsheet.
#pragma once

// Writes the records of the store file to standard output as CSV in UTF-8: a head row, then one row a
// record, lines ending in CR LF, fields quoted where they must be. Nothing is written to any file and the
// working directory is not locked, so that it can run beside the program. Returns the exit code: 1 when
// the file could not be loaded whole (what loaded is written first) or the output could not be written.
// With `bom` the output starts with UTF-8's byte-order mark, by which the spreadsheet programs of Chinese
// Windows tell UTF-8 from GBK.
int export_csv(bool bom);

// Windows users open the file in those programs; elsewhere the mark would only be in the way.
#ifdef _WIN32
constexpr bool kBomByDefault = true;
#else
constexpr bool kBomByDefault = false;
#endif
