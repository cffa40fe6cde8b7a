// Preloaded into a program under test: every way of starting another process ends the program with exit
// code 99 instead, so that a test sees whether it ever tries.
#include <spawn.h>
#include <unistd.h>

#include <cstdio>

namespace {

[[noreturn]] void refuse() {
  constexpr char kSaid[] = "a subprocess was started\n";
  if (write(STDERR_FILENO, kSaid, sizeof kSaid - 1) < 0) _exit(99);
  _exit(99);
}

}  // namespace

extern "C" {
pid_t fork() { refuse(); }
pid_t vfork() { refuse(); }
int execve(const char*, char* const[], char* const[]) { refuse(); }
int execv(const char*, char* const[]) { refuse(); }
int execvp(const char*, char* const[]) { refuse(); }
int execvpe(const char*, char* const[], char* const[]) { refuse(); }
int posix_spawn(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                char* const[], char* const[]) {
  refuse();
}
int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                 char* const[], char* const[]) {
  refuse();
}
int system(const char*) { refuse(); }
FILE* popen(const char*, const char*) { refuse(); }
}
