// Whole processes driven through pipes, timed from just before they start, with the system's own account of
// their CPU time.
#pragma once

#include <string>
#include <vector>

struct Command {
  std::vector<std::string> argv;  // argv[0] is the path of the program
  std::string dir;                // its working directory
};

struct Run {
  double until_marker_ms = 0;  // from before the start to the marker's last byte arriving on the pipe
  double after_marker_ms = 0;  // from the input written after the marker to the end of the process
  double wall_ms = 0;          // from before the start to the end of the process
  double user_ms = 0, system_ms = 0;
  std::string out;  // standard output, whole
  int status = 0;   // as wait4 reports it
};

// Runs `command` with `input` on its standard input. Without a marker the input is written at once; with
// one it is written when the marker has arrived on standard output. Standard output is read to its end; a
// run that outlasts a minute, or never shows its marker, throws.
Run run(const Command& command, const std::string& input, const std::string& marker = {});

// A fresh empty directory below `parent` (removed with remove_tree of support/files.h).
std::string fresh_dir(const std::string& parent);

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
