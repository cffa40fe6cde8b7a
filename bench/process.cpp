/*
 * Starts a program with pipes on its input and output; one poll loop then feeds the input while
 * draining the output, so that neither process waits forever on a full pipe. The loop lasts until
 * the output ends, and only then is the process reaped for its status and CPU times. Failures to
 * start or finish a run become exceptions.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int kTimeoutMs = 60000;

// The monotonic clock does not jump when the system's date is set, so the difference of two
// readings is a true duration.
double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The environment of every run: the C locale, in which the program writes UTF-8, as the tests run it.
char* kEnvironment[] = {const_cast<char*>("LC_ALL=C"), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};

// The duplicates made by adddup2 stay open across the exec, while the pipe ends themselves, opened
// with O_CLOEXEC, close there.
pid_t spawn(const Command& command, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, command.dir.c_str());
  std::vector<char*> argv;
  for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // posix_spawn returns its error number; storing it in errno lets fail() describe it.
  errno = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), kEnvironment);
  posix_spawn_file_actions_destroy(&actions);
  if (errno != 0) fail("cannot start " + command.argv[0]);
  return pid;
}

}  // namespace

Run run(const Command& command, const std::string& input, const std::string& marker) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) fail("pipe");
  // A blocking write larger than the pipe's free room would stall the loop while the program waits
  // for its output to be read.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  Run result;
  double start = now_ms();
  pid_t pid = spawn(command, in[0], out[1]);
  close(in[0]);
  // While the parent held this end open, read would never report the end of the output.
  close(out[1]);
  size_t written = 0;
  bool input_due = marker.empty();
  double input_at = start;
  // Output, and the input while some is due and unwritten; a closed one is -1, which poll passes over.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {-1, POLLOUT, 0}};
  auto close_input = [&] {
    close(in[1]);
    in[1] = fds[1].fd = -1;
  };
  if (input.empty() && input_due) close_input();
  char buffer[65536];
  while (fds[0].fd >= 0) {
    if (input_due && in[1] >= 0) fds[1].fd = in[1];
    if (poll(fds, 2, kTimeoutMs) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      throw std::runtime_error(command.argv[0] + " did not end; it showed:\n" + result.out);
    }
    if (fds[0].revents) {
      ssize_t n = read(fds[0].fd, buffer, sizeof buffer);
      if (n > 0) {
        result.out.append(buffer, n);
        // The marker may have begun in an earlier read.
        size_t from =
            result.out.size() > size_t(n) + marker.size() ? result.out.size() - n - marker.size() : 0;
        // With 100 bytes held, 10 of them new, and a marker of 5, the search starts at 85.
        if (!input_due && result.out.find(marker, from) != std::string::npos) {
          input_at = now_ms();
          result.until_marker_ms = input_at - start;
          input_due = true;
        }
      } else {
        close(fds[0].fd);
        fds[0].fd = -1;
      }
    }
    if (fds[1].fd >= 0 && fds[1].revents) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += n;
      // A failed write drops the rest of the input and the run goes on. A closed pipe shows up
      // here only while SIGPIPE is ignored, as main arranges.
      if (n < 0 || written == input.size()) close_input();
    }
  }
  // Output can end before the input is used up; closing gives the program its end of input before
  // the wait.
  if (in[1] >= 0) close(in[1]);
  rusage usage;
  if (wait4(pid, &result.status, 0, &usage) != pid) fail("wait4");
  double end = now_ms();
  if (!input_due) throw std::runtime_error(command.argv[0] + " never showed its prompt:\n" + result.out);
  result.wall_ms = end - start;
  // Without a marker input_at is still start, so this equals wall_ms.
  result.after_marker_ms = end - input_at;
  result.user_ms = ms(usage.ru_utime);
  result.system_ms = ms(usage.ru_stime);
  return result;
}

std::string fresh_dir(const std::string& parent) {
  std::string name = parent + "/run-XXXXXX";
  // mkdtemp replaces the X's in the string's own buffer, so name then holds the created path.
  if (!mkdtemp(name.data())) fail("mkdtemp " + name);
  return name;
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), content.size());
  if (!file.good()) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file.good()) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}
