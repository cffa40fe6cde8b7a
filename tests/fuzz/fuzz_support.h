// What the fuzz targets share: a failed check that libFuzzer keeps as a crash, standard input fed from
// memory, and a private working directory for the program's two files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/student.h"

[[noreturn]] void check_failed(const char* condition, const char* file, int line);

// Stops the run, so that libFuzzer reports it and keeps the input that showed it.
#define FUZZ_CHECK(condition) ((condition) ? void() : check_failed(#condition, __FILE__, __LINE__))

// Sets up the program's console the way a pipe would give it: the C locale (a UTF-8 terminal), output
// sent nowhere, standard input read from memory. Call once, from LLVMFuzzerInitialize.
void init_console_io();

// Makes standard input hold exactly `size` bytes of `data`, read from their start, with nothing of an
// earlier run left in the program's input buffer.
void feed_stdin(const uint8_t* data, size_t size);

// For the life of one run: the working directory is a private temporary one, emptied first, so that the
// program's relative file names reach nothing else. The directory before comes back afterwards, so that
// libFuzzer's relative paths keep working between runs (a crash artifact needs an absolute
// -artifact_prefix).
class FreshWorkDir {
 public:
  FreshWorkDir();
  ~FreshWorkDir();
  FreshWorkDir(const FreshWorkDir&) = delete;
  FreshWorkDir& operator=(const FreshWorkDir&) = delete;

 private:
  int home_ = -1;
};

void write_file(const char* name, const void* data, size_t size);
// The whole file; the run stops when it cannot be read.
std::string read_file(const char* name);
// The names in the private working directory, sorted.
std::vector<std::string> files_here();

// The table as it starts a run: every slot zero, no record.
void clear_table();

// Checks that `count` records loaded into `table` keep within their fields: each text field a non-empty
// word ended within its room.
void check_fields(const Student* table, int count);

// Checks that two tables hold the same records, compared field by field up to each terminating zero.
void check_same_records(const Student* a, const Student* b, int count);
