// The encoding a text class list is read in: as --encoding says, or as the text itself tells.
#pragma once

#include <string>
#include <string_view>

// How the file is written: as --encoding says, or as it reads validly.
enum class Encoding { guess, utf8, gbk };

// The text in GBK, read as `encoding` says or, without it, the one way that it is valid in (a byte-order
// mark means UTF-8) or, valid both ways, the one in which its head row names fields; false, told, when it
// is not valid in the encoding given or is valid both ways as different characters with no such head.
// `shown` is the input's name as a notice shows it.
bool as_gbk(std::string_view text, Encoding encoding, const std::string& shown, std::string& gbk);
