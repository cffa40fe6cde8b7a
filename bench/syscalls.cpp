/*
 * Runs a command under strace, which writes to a trace file, and parses that file after the run.
 * One path turns the rows of strace's summary table into counts. The other reads the log of single
 * calls in order: opening a temporary file begins a save, and the calls that follow are credited
 * to the latest one.
 */
#include "syscalls.h"

#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace {

// The options go between strace and the command, because strace takes what follows its own options
// as the program to run.
Command under_strace(const std::string& strace, const Command& command, std::vector<std::string> options) {
  Command traced{{strace}, command.dir};
  traced.argv.insert(traced.argv.end(), options.begin(), options.end());
  traced.argv.insert(traced.argv.end(), command.argv.begin(), command.argv.end());
  return traced;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The path that strace -y shows for the file descriptor in the first argument: "4</dir/file>".
std::string first_path(const std::string& args) {
  size_t open = args.find('<'), close = args.find('>');
  // When neither bracket is found both positions are npos, so the first test fails and the path is
  // "".
  return open < close && close != std::string::npos ? args.substr(open + 1, close - open - 1) : "";
}

std::string last_quoted(const std::string& args) {
  size_t end = args.rfind('"');
  // With the only quote at position 0, end - 1 would wrap to npos and search the whole text again.
  size_t begin = end == std::string::npos || end == 0 ? std::string::npos : args.rfind('"', end - 1);
  return begin == std::string::npos ? "" : args.substr(begin + 1, end - begin - 1);
}

}  // namespace

std::string find_strace() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    std::string path = std::string(dir) + "/strace";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::vector<SyscallCount> count_syscalls(const std::string& strace, const Command& command,
                                         const std::string& input, const std::string& trace_file) {
  run(under_strace(strace, command, {"-c", "-f", "-o", trace_file}), input);
  std::istringstream summary(read_file(trace_file));
  std::vector<SyscallCount> counts;
  std::string line;
  int rules = 0;  // the table's rows stand between its two rules of dashes
  while (std::getline(summary, line)) {
    if (line.starts_with("------")) {
      ++rules;
      continue;
    }
    if (rules != 1) continue;
    std::istringstream row(line);
    std::vector<std::string> fields;
    for (std::string field; row >> field;) fields.push_back(field);
    // strace leaves the errors column blank when a call had none, so such a row splits into five
    // fields, not six; the name is last in both.
    if (fields.size() < 5) continue;
    SyscallCount count{fields.back(), std::stol(fields[3]), fields.size() == 6 ? std::stol(fields[4]) : 0};
    counts.push_back(count);
  }
  if (counts.empty()) throw std::runtime_error("strace counted nothing in " + trace_file);
  // Calls with equal counts keep strace's own order.
  std::stable_sort(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.calls > b.calls; });
  return counts;
}

std::vector<TracedSave> trace_saves(const std::string& strace, const Command& command,
                                    const std::string& input, const std::string& trace_file) {
  // "-s 0" drops the written data from the log but not file names, which strace prints in full, so
  // the rename's target can still be read.
  run(under_strace(strace, command,
                   {"-f", "-y", "-s", "0", "-e", "trace=openat,write,fsync,rename,renameat,renameat2", "-o",
                    trace_file}),
      input);
  std::istringstream trace(read_file(trace_file));
  std::vector<TracedSave> saves;
  std::string line;
  while (std::getline(trace, line)) {
    // "PID  name(arguments) = result", the PID padded to five columns.
    size_t name_at = line.find_first_not_of(' ', line.find(' '));
    size_t args_at = line.find('(', name_at), result_at = line.rfind(" = ");
    // Lines that are no call, such as the notice of an exit, lack one of these marks.
    if (name_at == std::string::npos || args_at == std::string::npos || result_at == std::string::npos)
      continue;
    std::string name = line.substr(name_at, args_at - name_at);
    std::string args = line.substr(args_at + 1, result_at - args_at - 1);
    std::string result = line.substr(result_at + 3);
    bool on_temp = ends_with(first_path(args), ".tmp");
    // The path is taken from the result, "4</dir/x.tmp>", so an open that failed starts no save.
    if (name == "openat" && ends_with(first_path(result), ".tmp")) saves.emplace_back();
    if (saves.empty()) continue;
    TracedSave& save = saves.back();
    if (name == "write" && on_temp) {
      ++save.writes;
      // Adds what the call returned, not what it was asked to write, so partial writes sum
      // correctly.
      save.size += std::stoul(result);
    } else if (name == "fsync") {
      ++(on_temp ? save.temp_fsyncs : save.folder_fsyncs);
    } else if (name.starts_with("rename")) {
      ++save.renames;
      std::string target = last_quoted(args);
      // Without a slash rfind gives npos, and npos + 1 is 0, which keeps the whole name.
      save.file = target.substr(target.rfind('/') + 1);
    }
  }
  return saves;
}
