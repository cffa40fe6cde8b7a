#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "store/file_system.h"
#include "store/store_file.h"

namespace {

bool is_own_folder(const std::string& path) {
  FileStatus status;
  return !path.empty() && file_system().status(path, status, true) == 0 &&
         status.kind == FileStatus::directory && status.owner == geteuid();
}

}  // namespace

// $HOME, as the user set it; the user's home folder by the system's account only where it is not set.
std::string rescue_folder() {
  const char* home = std::getenv("HOME");  // NOLINT(concurrency-mt-unsafe): one thread
  std::string folder = home ? home : "";
  if (!home) {
    const passwd* user = getpwuid(geteuid());  // NOLINT(concurrency-mt-unsafe): one thread
    folder = user && user->pw_dir ? user->pw_dir : "";
  }
  if (!is_own_folder(folder)) return {};
  if (folder.back() != '/') folder += '/';
  return folder;
}
