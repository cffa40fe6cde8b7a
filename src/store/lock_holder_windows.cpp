/*
 * Names the running process by its id and creation time, and tells from such a text whether that
 * process still runs. Creation times stay raw FILETIME ticks, compared for equality, while the
 * start time becomes Unix seconds when stored and ticks again for display. The holder is built
 * once, on the first call, and shared afterwards.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "store/lock_holder.h"
#include "text/codec.h"

namespace {

// A FILETIME counts 100 ns ticks from 1601.
constexpr unsigned long long kTicksPerSecond = 10000000, kUnixEpoch = 116444736000000000;

unsigned long long ticks(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The lock file's text is UTF-8, as the Linux program writes it.
std::string utf8_of(const wchar_t* wide, DWORD length) {
  std::string gbk, utf8;
  utf16_to_gbk(std::wstring_view(wide, length), gbk);
  gbk_to_utf8(gbk, utf8);
  return utf8;
}

// A process's creation time, as a number; 0 when it cannot be told.
unsigned long long created(HANDLE process) {
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
  return ticks(creation);
}

}  // namespace

const Holder& this_program() {
  static const Holder me = [] {
    Holder holder;
    wchar_t name[256];
    DWORD length = 256;
    // On success GetUserNameW counts the terminating zero in length, hence the 1 taken off;
    // GetComputerNameExW below does not count it.
    if (GetUserNameW(name, &length) && length > 0) holder.user = utf8_of(name, length - 1);
    length = 256;
    if (GetComputerNameExW(ComputerNameDnsHostname, name, &length)) holder.computer = utf8_of(name, length);
    if (holder.computer.empty()) holder.computer = "localhost";
    holder.process = "windows " + std::to_string(GetCurrentProcessId()) + " " +
                     std::to_string(created(GetCurrentProcess()));
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    holder.since = std::to_string((ticks(now) - kUnixEpoch) / kTicksPerSecond);
    return holder;
  }();
  return me;
}

Running still_running(const Holder& holder) {
  unsigned long pid = 0;
  unsigned long long start = 0;
  if (std::sscanf(holder.process.c_str(), "windows %lu %llu", &pid, &start) != 2) return Running::unknown;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  // Access denied means a process has this id but its creation time cannot be asked, so the answer
  // stays open.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED ? Running::unknown : Running::no;
  DWORD code = 0;
  // An ended process can still be opened while a handle to it remains, so the exit code is checked
  // too; another creation time means the id was reused.
  bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE && created(process) == start;
  CloseHandle(process);
  return running ? Running::yes : Running::no;
}

std::string local_time(const Holder& holder) {
  char* end = nullptr;
  unsigned long long seconds = std::strtoull(holder.since.c_str(), &end, 10);
  if (holder.since.empty() || *end != '\0') return holder.since;
  // A since of "1" gives 116444736010000000, one second of ticks past the start of 1970.
  unsigned long long at = seconds * kTicksPerSecond + kUnixEpoch;
  FILETIME utc{DWORD(at), DWORD(at >> 32)}, local;
  SYSTEMTIME time;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return holder.since;
  char text[32];
  int n = std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", time.wYear, time.wMonth, time.wDay,
                        time.wHour, time.wMinute);
  return std::string(text, n > 0 ? size_t(n) : 0);
}
