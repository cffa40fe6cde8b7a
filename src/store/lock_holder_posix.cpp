#include <fcntl.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "store/lock_holder.h"

namespace {

// The first line of a small file of the system's ("" when it cannot be read), read with one call.
std::string first_line(const char* path) {
  char buffer[1024];
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  std::string_view text(buffer, n > 0 ? size_t(n) : 0);
  return std::string(text.substr(0, text.find('\n')));
}

// A process's start in clock ticks after the boot: field 22 of /proc/PID/stat, counted after the name's
// closing parenthesis (a name may hold spaces and parentheses). "" when there is no such process, or it
// has ended and waits to be reaped.
std::string start_of(const std::string& pid) {
  std::string stat = first_line(("/proc/" + pid + "/stat").c_str());
  size_t end = stat.rfind(')');
  if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] == 'Z') return "";
  size_t at = end + 2;  // field 3, the state
  for (int field = 3; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at) + 1;
  if (at == 0 || at >= stat.size()) return "";
  return stat.substr(at, stat.find(' ', at) - at);
}

// Now, in clock ticks after the boot, as /proc counts a process's start: taken from the clock, since
// reading this process's own start from /proc costs more than all its other lines together.
std::string ticks_now() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  long long per_second = sysconf(_SC_CLK_TCK);
  return std::to_string(now.tv_sec * per_second + now.tv_nsec / (1000000000 / per_second));
}

const std::string& boot_id() {
  static const std::string id = first_line("/proc/sys/kernel/random/boot_id");
  return id;
}

// The user's name from /etc/passwd, read at once (a start pays for no name service when the user is
// there), else from the name services. A read that comes back short has reached the end: should it not
// have, a user not found in what came is asked of the name services all the same.
std::string user_name() {
  uid_t uid = geteuid();
  std::string users;
  if (int fd = open("/etc/passwd", O_RDONLY | O_CLOEXEC); fd >= 0) {
    char chunk[16384];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
      users.append(chunk, size_t(n));
      if (size_t(n) < sizeof chunk) break;
    }
    close(fd);
  }
  std::string uid_field(1, ':');
  uid_field.append(std::to_string(uid)).push_back(':');
  for (size_t at = 0; at < users.size();) {
    size_t end = std::min(users.find('\n', at), users.size());
    std::string_view entry(users.data() + at, end - at);
    size_t name_end = entry.find(':'), uid_at = entry.find(':', name_end + 1);
    if (name_end != std::string_view::npos && uid_at != std::string_view::npos &&
        entry.substr(uid_at).starts_with(uid_field))
      return std::string(entry.substr(0, name_end));
    at = end + 1;
  }
  char buffer[1024];
  passwd entry{}, *found = nullptr;
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

const Holder& this_program() {
  static const Holder me = [] {
    Holder holder;
    holder.user = user_name();
    utsname names{};
    holder.computer = uname(&names) == 0 ? names.nodename : "localhost";
    holder.process = "linux " + std::to_string(getpid()) + " " + ticks_now() + " " + boot_id();
    holder.since = std::to_string(std::time(nullptr));  // the local time is told by whoever reads it
    return holder;
  }();
  return me;
}

Running still_running(const Holder& holder) {
  char pid[16], boot[64];
  unsigned long long ticks = 0;
  if (std::sscanf(holder.process.c_str(), "linux %15s %llu %63s", pid, &ticks, boot) != 3)
    return Running::unknown;
  if (boot != boot_id()) return Running::no;  // started before this computer's last boot
  std::string start = start_of(pid);
  return !start.empty() && std::strtoull(start.c_str(), nullptr, 10) <= ticks ? Running::yes : Running::no;
}

std::string local_time(const Holder& holder) {
  char* end = nullptr;
  long long seconds = std::strtoll(holder.since.c_str(), &end, 10);
  if (holder.since.empty() || *end != '\0') return holder.since;
  std::time_t when = std::time_t(seconds);
  std::tm local{};
  char text[32];
  if (!localtime_r(&when, &local)) return holder.since;
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local));
}
