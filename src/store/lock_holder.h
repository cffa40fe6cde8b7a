// Who holds the register's lock file, as the lock file names it: the program that wrote it.
#pragma once

#include <string>

struct Holder {
  std::string user, computer;  // UTF-8, as the system names them
  // How the holder's kind of system tells the process again, pids being reused: "linux PID TICKS BOOT"
  // (a moment after its start, in clock ticks after the boot BOOT: a process of that id that started
  // later is another one) or "windows PID CREATED" (its creation time).
  std::string process;
  std::string since;  // when it started, in seconds since 1970 (UTC)
  bool empty() const { return computer.empty(); }
};

// This program as its lock file names it; the same all run long.
const Holder& this_program();

// When the holder started, in this computer's local time ("2026-12-25 08:30"); as written when it is no
// number of seconds.
std::string local_time(const Holder& holder);

// Whether the process `holder` names, which ran on this computer, runs still.
enum class Running { yes, no, unknown };  // unknown: another kind of system's process, or not told
Running still_running(const Holder& holder);
