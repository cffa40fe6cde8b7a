// What the two exports share: the register loaded for them, and their bytes handed to standard output.
#pragma once

#include <string>

#include "store/store_file.h"

// Loads the store file into the table for an export; false, told, when nothing could be loaded. Tells on
// standard error which text fields of the records loaded the export cannot carry as they are read back:
// those that hold control characters (written as they are stored, which the import refuses) and those that
// hold bytes that are no character (written as '?').
bool load_for_export(Load& load);

// Writes the finished export of what `load` loaded to standard output and returns the exit code: 1 when it
// could not be written whole (`not_written` tells it) or the store file was not loaded whole (told after it).
int hand_out(const std::string& bytes, const Load& load, const char* not_written);
