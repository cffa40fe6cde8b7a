// A class list saved as text: CSV, or cells apart by tabs, in UTF-8, GBK or UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "app/import_encoding.h"
#include "app/import_rows.h"

// The rows of the text `bytes`, read in the encoding that as_gbk decides, their cells apart by tabs when
// the head line's are (and not by commas); false, told, when it has no encoding or a quote is malformed.
// `shown` is the input's name as a notice shows it.
bool text_rows(std::string_view bytes, Encoding encoding, const std::string& shown, ImportRows& rows);
