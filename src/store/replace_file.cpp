#include "store/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace {

// Where a name leads once its symbolic links are followed: the file that a save replaces.
std::string resolve_links(const char* name) {
  std::string target = name;
  char link[PATH_MAX];
  for (int hops = 0; hops < 40; ++hops) {
    ssize_t n = readlink(target.c_str(), link, sizeof link);
    if (n < 0 || n == sizeof link) break;
    std::string next(link, n);
    if (next[0] != '/') next.insert(0, target, 0, target.rfind('/') + 1);  // relative to the link's folder
    target = std::move(next);
  }
  return target;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The temporary file used while `target` is replaced.
std::string temp_name(const std::string& target) {
  size_t base = target.rfind('/') + 1;  // npos + 1 is 0: no folder
  return target.substr(0, base) + "." + target.substr(base) + ".tmp";
}

int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= n;
  }
  return 0;
}

int sync_folder(const std::string& path) {
  int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;  // some file systems cannot sync a folder
  close(fd);
  return error;
}

// The file that a save of `name` replaces, and its permission bits when it exists.
struct Target {
  std::string path;
  bool exists = false;
  mode_t mode = 0;
};

Target find_target(const char* name) {
  Target target{name};
  struct stat st;
  if (lstat(name, &st) != 0) return target;
  // Only a symbolic link needs following: a plain file's own status is what a save keeps of it.
  if (S_ISLNK(st.st_mode)) {
    target.path = resolve_links(name);
    if (stat(target.path.c_str(), &st) != 0) return target;
  }
  target.exists = true;
  target.mode = st.st_mode & 07777;
  return target;
}

int create_temp(const std::string& temp) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = open(temp.c_str(), kFlags, 0666);
  if (fd < 0 && errno == EEXIST) {  // a leftover of a run that was killed while saving
    unlink(temp.c_str());
    fd = open(temp.c_str(), kFlags, 0666);
  }
  return fd;
}

int write_temp(const std::string& temp, const Target& target, const char* data, size_t size) {
  int fd = create_temp(temp);
  if (fd < 0) return errno;
  // The old file's bits come first, so that what it keeps private is never readable in the temporary.
  int error = target.exists && fchmod(fd, target.mode) != 0 ? errno : 0;
  if (!error) error = write_all(fd, data, size);
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  return error;
}

}  // namespace

int replace_file(const char* name, const char* data, size_t size) {
  Target target = find_target(name);
  std::string temp = temp_name(target.path);
  int error = write_temp(temp, target, data, size);
  if (!error && rename(temp.c_str(), target.path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temp.c_str());
    return error;
  }
  return sync_folder(target.path);
}

namespace {

int copy_file(const std::string& from, const std::string& to) {
  int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::string content;
  char chunk[65536];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      return error;
    }
    content.append(chunk, n);
  }
  close(fd);
  return replace_file(to.c_str(), content.data(), content.size());
}

}  // namespace

int keep_backup(const char* name) {
  std::string target = resolve_links(name);
  for (int number = 1; number < 1000; ++number) {
    std::string backup = target + ".bak";
    if (number > 1) backup.append(".").append(std::to_string(number));
    if (access(backup.c_str(), F_OK) == 0 || errno != ENOENT) continue;
    // A second name for the old file costs nothing; a copy is the way where links are not allowed.
    if (link(target.c_str(), backup.c_str()) == 0) return sync_folder(backup);
    if (errno == EEXIST) continue;
    return copy_file(target, backup);
  }
  return EEXIST;
}
