// Starts a program and writes its peak resident memory, as the system counts it, to a file. It is a small
// process of its own: a child's peak counts the pages of the process that it was forked from, so a large
// parent would hide the program's own figure. The launcher's own peak (VmHWM) is written beside it: the
// least figure that can be measured this way.
//   launch RESULT_FILE PROGRAM [ARGUMENT...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The peak resident memory of this process's own pages, in KiB. The system's count for it (ru_maxrss)
// would also hold the pages of the large process that started the launcher.
long own_peak_kib() {
  long kib = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status))
      if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(status);
  }
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  long own = own_peak_kib();
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status;
  rusage child;
  if (pid < 0 || wait4(pid, &status, 0, &child) != pid) return 1;
  FILE* result = std::fopen(argv[1], "w");
  if (!result) return 1;
  std::fprintf(result, "%ld %ld\n", child.ru_maxrss, own);
  std::fclose(result);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
