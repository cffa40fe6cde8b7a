// Preloaded into the program by a test of two starts in one moment: the program stops itself (SIGSTOP)
// just before the first call that STOP_AT names, so that the test can start or go on with another program
// in that very moment, and let this one go on afterwards (SIGCONT). "lock": the first system lock of the
// open-file kind (its lock file's, just after creating it); "remove": the first removal of a name.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

void stop_if_first(const char* call) {
  static bool stopped = false;
  const char* at = std::getenv("STOP_AT");
  if (stopped || !at || std::strcmp(at, call) != 0) return;
  stopped = true;
  raise(SIGSTOP);
}

}  // namespace

extern "C" int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  long argument = va_arg(arguments, long);  // an int or a pointer: either fits, as the system's call takes it
  va_end(arguments);
  using Fcntl = int (*)(int, int, ...);
  static auto real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
  if (command == F_OFD_SETLK) stop_if_first("lock");
  return real(fd, command, argument);
}

extern "C" int unlinkat(int folder, const char* name, int flags) {
  using Unlinkat = int (*)(int, const char*, int);
  static auto real = reinterpret_cast<Unlinkat>(dlsym(RTLD_NEXT, "unlinkat"));
  stop_if_first("remove");
  return real(folder, name, flags);
}
