// The encoding a text class list is read in: as --encoding says, or as the text itself tells.
#pragma once

#include <string>
#include <string_view>

// How the file is written: as --encoding says, or as it reads validly.
enum class Encoding { guess, utf8, gbk };

// The text in GBK, read as `encoding` says or, without it, as its byte-order mark says (UTF-8, or UTF-16
// of either byte order), or the one way that it is valid in, or, valid both ways, the one in which its
// head row names fields; false, told, when it is not valid in the encoding given or is valid both ways as
// different characters with no such head, and for UTF-16 without a mark, which is not read on a guess.
// Every character is kept, a zero byte too (no field takes it). `shown` is the input's name as a notice
// shows it.
bool as_gbk(std::string_view text, Encoding encoding, const std::string& shown, std::string& gbk);
