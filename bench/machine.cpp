/*
 * Builds a one-line description of the machine from sysconf, /proc/cpuinfo, uname, statfs and the
 * clock. A processor or file system that cannot be determined yields a placeholder text instead of
 * an error.
 */
#include "machine.h"

#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

namespace {

std::string processor() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  // The first matching line answers for all processors; its value starts two characters past the
  // colon.
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.starts_with("model name")) return line.substr(line.find(':') + 2);
  return "unknown processor";
}

std::string file_system(const std::string& dir) {
  struct statfs fs;
  if (statfs(dir.c_str(), &fs) != 0) return "unknown";
  switch (fs.f_type) {
    case 0xEF53: return "ext4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs";
    case 0x794C7630: return "overlayfs";
    default:
      return "file system 0x" + [&] {
        char hex[17];
        // Seventeen characters hold the 16 hex digits of a 64-bit long and the terminator.
        std::snprintf(hex, sizeof hex, "%lx", long(fs.f_type));
        return std::string(hex);
      }();
  }
}

}  // namespace

std::string describe_machine(const std::string& dir) {
  utsname system;
  uname(&system);
  char date[32];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores (nproc), " + processor() + ", Linux " +
         system.release + ", runs on " + file_system(dir) + ", " + date;
}
