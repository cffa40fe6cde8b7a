// The import's save: the store's lock taken as the menu program takes it, and the records added to the
// register in one save of the store file.
#pragma once

#include <vector>

#include "store/student.h"

// Takes the store's lock for the rest of the run; false, told, when another program holds it or it cannot
// be had.
bool lock_for_import();

// The register with `records` added after its N, saved once, each outcome told; true when the store file
// holds it, N then counting them. `converted_from`: the encoding of a store file that was not GBK (as
// Load has it), kept as a backup by the save; null for GBK.
// A way-out signal before the file is replaced stops the save untold (the run ends by it); once the file
// is replaced, the run finishes as though none had come.
bool save_with(const std::vector<Student>& records, const char* converted_from);
