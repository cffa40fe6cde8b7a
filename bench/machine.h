// What the figures were measured on.
#pragma once

#include <string>

// One line: cores, processor, kernel, file system of `dir`, and the date.
std::string describe_machine(const std::string& dir);
