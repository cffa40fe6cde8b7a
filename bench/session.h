// The sessions that the benchmark types into the program, and what the program does for them: the store
// files it saves and their sizes. Typed text is UTF-8, as in the C locale; store text is GBK.
#pragma once

#include <string>
#include <vector>

// One save: the file replaced and the size of what it holds afterwards.
struct Save {
  std::string file;
  size_t size;
};

struct Session {
  std::string input;        // everything typed, the last answer "0" included
  std::vector<Save> saves;  // in the order the program makes them
};

// The register of the heavy session: 40 records, each of the same length in the store file.
constexpr int kRecords = 40;

// The store file that holds the 40 records.
std::string full_store();

// 40 records added one at a time, each searched by number and by name and modified in two fields, the table
// sorted and listed, every record deleted, then "0".
Session heavy_session();
