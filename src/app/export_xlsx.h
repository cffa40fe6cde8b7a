// The register as an Excel workbook, for a spreadsheet that should not guess the types of its cells.
#pragma once

// Writes the records of the store file to standard output as an Excel workbook (.xlsx): one sheet, the
// head row of the CSV export in bold and frozen, the text fields as text cells, the number and the age as
// numbers, each column as wide as its longest value, printed one page wide with the head row on every
// page. Refused when standard output is a terminal. Like the CSV export it writes no file of the register
// and takes no lock; the library writes the workbook in a private temporary folder, removed before the
// end. Returns the exit code: 1 when the file could not be loaded whole (what loaded is written), the
// workbook could not be made or the output could not be written.
int export_xlsx();
