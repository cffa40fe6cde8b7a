#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "store/file_system.h"

namespace {

int fd_of(FileSystem::Handle file) { return static_cast<int>(file); }

int error_unless(bool done) { return done ? 0 : errno; }

FileStatus status_of(const struct stat& st) {
  FileStatus status;
  if (S_ISREG(st.st_mode))
    status.kind = FileStatus::regular;
  else if (S_ISDIR(st.st_mode))
    status.kind = FileStatus::directory;
  else if (S_ISLNK(st.st_mode))
    status.kind = FileStatus::symbolic_link;
  else
    status.kind = FileStatus::other;
  status.mode = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  return status;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

class PosixFileSystem final : public FileSystem {
 public:
  int status(const std::string& path, FileStatus& st, bool follow) override {
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) {
      st = {};
      return errno == ENOENT ? 0 : errno;
    }
    st = status_of(info);
    return 0;
  }

  int read_link(const std::string& path, std::string& target) override {
    char buffer[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n < 0) return errno;
    if (size_t(n) == sizeof buffer) return ENAMETOOLONG;
    target.assign(buffer, n);
    return 0;
  }

  int open_to_read(const std::string& path, Handle& file, FileStatus& st) override {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    st = status_of(info);
    file = fd;
    return 0;
  }

  // The file was opened without blocking: a pipe's data (an import's) is waited for here.
  int read(Handle file, char* buffer, size_t size, size_t& got) override {
    ssize_t n;
    while ((n = ::read(fd_of(file), buffer, size)) < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd ready{fd_of(file), POLLIN, 0};
      if (errno == EAGAIN) poll(&ready, 1, -1);
    }
    got = n > 0 ? size_t(n) : 0;
    return error_unless(n >= 0);
  }

  int create(const std::string& path, Handle& file) override {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    file = fd;
    return 0;
  }

  int set_mode(Handle file, uint32_t mode) override { return error_unless(fchmod(fd_of(file), mode) == 0); }

  int set_owner(Handle file, uint32_t owner, uint32_t group) override {
    return error_unless(fchown(fd_of(file), owner, group) == 0);
  }

  int write(Handle file, const char* data, size_t size) override {
    while (size > 0) {
      ssize_t n = ::write(fd_of(file), data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      data += n;
      size -= n;
    }
    return 0;
  }

  int sync(Handle file) override { return error_unless(fsync(fd_of(file)) == 0); }

  int close(Handle file) override { return error_unless(::close(fd_of(file)) == 0); }

  int may_write(const std::string& path) override {
    return error_unless(faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0);
  }

  int rename(const std::string& from, const std::string& to) override {
    return error_unless(::rename(from.c_str(), to.c_str()) == 0);
  }

  int link(const std::string& from, const std::string& to) override {
    return error_unless(::link(from.c_str(), to.c_str()) == 0);
  }

  int remove(const std::string& path) override { return error_unless(unlink(path.c_str()) == 0); }

  int sync_folder(const std::string& path) override {
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;  // some file systems cannot sync a folder
    ::close(fd);
    return error;
  }

  uint32_t new_file_mode() override {
    static const uint32_t mode = [] {
      mode_t mask = umask(0);
      umask(mask);
      return 0666 & ~mask;
    }();
    return mode;
  }

  int lock(const std::string& path) override {
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int locked;
    while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) return 0;  // kept open: the lock lasts as long as the process
    int error = errno;
    ::close(fd);
    return error;
  }

  uint32_t process_id() override { return uint32_t(getpid()); }

  int rename_new(const std::string& from, const std::string& to) override {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a second name, made only where none is, then the first one gone.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
  }
};

}  // namespace

FileSystem& platform_file_system() {
  static PosixFileSystem calls;
  return calls;
}
