// The system calls of a run, as strace sees them: counted by kind, and each save followed step by step.
#pragma once

#include <string>
#include <vector>

#include "process.h"

// The path of strace, or "" where it is not installed.
std::string find_strace();

struct SyscallCount {
  std::string name;
  long calls = 0, errors = 0;
};

// Runs `command` under `strace -c -f` with `input` and returns its counts, most called first.
std::vector<SyscallCount> count_syscalls(const std::string& strace, const Command& command,
                                         const std::string& input, const std::string& trace_file);

// One save as the trace shows it: from the temporary file's creation to the sync of its folder.
struct TracedSave {
  std::string file;  // the name the temporary file was renamed to
  size_t size = 0;   // bytes written to the temporary file
  int writes = 0, temp_fsyncs = 0, renames = 0, folder_fsyncs = 0;
};

// Runs `command` under strace, following every file that the program opens, and returns its saves.
std::vector<TracedSave> trace_saves(const std::string& strace, const Command& command,
                                    const std::string& input, const std::string& trace_file);
