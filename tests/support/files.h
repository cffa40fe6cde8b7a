// What the tests and the benchmark, which both drive the program from outside, need of text and folders,
// free of any test framework: each reports a failure its own way.
#pragma once

#include <string>
#include <string_view>

// Converts `text` from one iconv encoding to another into `out`; false when some of it has no conversion.
bool convert_text(std::string_view text, const char* to, const char* from, std::string& out);

// Removes `path` with everything in it; folders are made accessible first, so that one a run took the
// rights of goes too.
void remove_tree(const std::string& path);
