// Who holds the register's lock file, as the lock file names it: the program that wrote it.
#pragma once

#include <cstdint>
#include <string>

struct Holder {
  std::string user, computer;  // UTF-8, as the system names them
  // How the holder's kind of system tells the process again, pids being reused: "linux PID START BOOT"
  // (its start in clock ticks after the boot BOOT) or "windows PID CREATED" (its creation time).
  std::string process;
  std::string since;  // the local time it started, "2026-12-25 08:30"
  bool empty() const { return computer.empty(); }
};

// This program as its lock file names it; the same all run long.
const Holder& this_program();

// Whether the process `holder` names, which ran on this computer, runs still.
enum class Running { yes, no, unknown };  // unknown: another kind of system's process, or not told
Running still_running(const Holder& holder);
