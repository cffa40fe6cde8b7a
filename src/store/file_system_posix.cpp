/*
 * Carries out the seam's file calls with Linux and POSIX system calls. Descriptors travel as
 * integer handles, and a failure comes back as the errno it left. Calls on a held folder pass its
 * descriptor to the system's "at" functions, so a relative name is looked up in that folder even
 * after its path has changed. Calls that open a file and report its status hand over the handle
 * only when both steps have worked, so a failed one leaves the caller nothing to close.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>  // ST_RDONLY
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

#include "store/file_system.h"

namespace {

int fd_of(FileSystem::Handle file) { return static_cast<int>(file); }

// The system call must be the argument itself: errno is read right after it, before anything else
// can change it.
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
  // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type.
  status.mode = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  status.links = uint32_t(st.st_nlink);
  // Widened before the multiplication, so that it is done in 64 bits: 2 s and 5 ns give
  // 2000000005.
  status.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return status;
}

// The status of an open file into `st`; the file is closed when there is none.
int status_of_open(int fd, FileStatus& st) {
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    // Saved first, because close may set errno itself.
    int error = errno;
    ::close(fd);
    return error;
  }
  st = status_of(info);
  return 0;
}

class PosixFileSystem final : public FileSystem {
 public:
  int status(const std::string& path, FileStatus& st, bool follow) override {
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) {
      // Cleared on every failure, so that no status of an earlier path is left in st.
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
    // readlink cuts a long target without an error, so a full buffer counts as too long. It adds
    // no final zero either, hence the length from n.
    if (size_t(n) == sizeof buffer) return ENAMETOOLONG;
    target.assign(buffer, n);
    return 0;
  }

  int open_to_read(const std::string& path, Handle& file, FileStatus& st) override {
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    if (int error = status_of_open(fd, st)) return error;
    file = fd;
    return 0;
  }

  // The file was opened without blocking: a pipe's data (an import's) is waited for here.
  int read(Handle file, char* buffer, size_t size, size_t& got) override {
    ssize_t n;
    // An interrupted read is tried again at once. EAGAIN means a pipe that is empty but still has
    // a writer; poll then sleeps without a time limit instead of spinning.
    while ((n = ::read(fd_of(file), buffer, size)) < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd ready{fd_of(file), POLLIN, 0};
      if (errno == EAGAIN) poll(&ready, 1, -1);
    }
    // A failure also gives 0, as the end of the file does, so only the return value tells them
    // apart.
    got = n > 0 ? size_t(n) : 0;
    return error_unless(n >= 0);
  }

  int set_mode(Handle file, uint32_t mode) override { return error_unless(fchmod(fd_of(file), mode) == 0); }

  int set_owner(Handle file, uint32_t owner, uint32_t group) override {
    return error_unless(fchown(fd_of(file), owner, group) == 0);
  }

  int write(Handle file, const char* data, size_t size) override {
    // One write may take only a part: if 4096 of 10000 bytes go out, the next round offers the
    // other 5904. After an error, the part already written stays in the file.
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

  uint32_t new_file_mode() override {
    // The umask can only be read by setting it, so it is put back at once. This happens on the
    // first call and the result is kept: a mask of 022 gives 0644.
    static const uint32_t mode = [] {
      mode_t mask = umask(0);
      umask(mask);
      return 0666 & ~mask;
    }();
    return mode;
  }

  int open_folder(const std::string& path, Handle& folder) override {
    // O_DIRECTORY makes the open fail with ENOTDIR for anything but a folder.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    folder = fd;
    return 0;
  }

  int close_folder(Handle folder) override { return close(folder); }

  int status_in(Handle folder, const std::string& name, FileStatus& st) override {
    struct stat info {};
    if (fstatat(fd_of(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      st = {};
      return errno == ENOENT ? 0 : errno;
    }
    st = status_of(info);
    return 0;
  }

  int open_to_read_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) override {
    int fd = openat(fd_of(folder), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    if (int error = status_of_open(fd, st)) return error;
    file = fd;
    return 0;
  }

  int create_in(Handle folder, const std::string& name, Handle& file) override {
    // O_EXCL makes the check for the name and the creation one step. The umask can only take bits
    // away from 0600.
    int fd = openat(fd_of(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    file = fd;
    return 0;
  }

  int may_write_in(Handle folder, const std::string& name) override {
    // AT_EACCESS asks for the effective user, as a real open would; by default the real user is
    // checked.
    return error_unless(faccessat(fd_of(folder), name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0);
  }

  int rename_in(Handle folder, const std::string& from, const std::string& to, bool replace) override {
    int fd = fd_of(folder);
    if (replace) return error_unless(renameat(fd, from.c_str(), fd, to.c_str()) == 0);
    // The flag joins the check and the rename in one step, so a file that appears at `to` in
    // between is not overwritten.
    if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two are how a kernel or file system refuses the flag; another error, such as EEXIST,
    // is the answer itself.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a second name, made only where none is, then the first one gone.
    if (linkat(fd, from.c_str(), fd, to.c_str(), 0) != 0) return errno;
    unlinkat(fd, from.c_str(), 0);
    return 0;
  }

  // The two files swap names: the one that had the name `to` is at `from` afterwards.
  int replace_in(Handle folder, const std::string& from, const std::string& to, std::string& aside) override {
    int fd = fd_of(folder);
    // `to` names a file at every moment of the swap. The name passed in `aside` is not needed here
    // and is overwritten.
    if (renameat2(fd, from.c_str(), fd, to.c_str(), RENAME_EXCHANGE) != 0) return errno;
    aside = from;
    return 0;
  }

  int link_in(Handle folder, const std::string& from, const std::string& to) override {
    // Fails with EEXIST when `to` is taken, so it never replaces a file.
    return error_unless(linkat(fd_of(folder), from.c_str(), fd_of(folder), to.c_str(), 0) == 0);
  }

  int remove_in(Handle folder, const std::string& name) override {
    // Without AT_REMOVEDIR a folder is refused.
    return error_unless(unlinkat(fd_of(folder), name.c_str(), 0) == 0);
  }

  int sync_folder_in(Handle folder) override {
    // Some file systems cannot sync a folder.
    return fsync(fd_of(folder)) == 0 || errno == EINVAL ? 0 : errno;
  }

  int names_in(Handle folder, std::vector<std::string>& names) override {
    int fd = fcntl(fd_of(folder), F_DUPFD_CLOEXEC, 0);  // the listing closes its own
    if (fd < 0) return errno;
    DIR* listing = fdopendir(fd);
    if (!listing) {
      int error = errno;
      ::close(fd);
      return error;
    }
    // The duplicate shares its read position with the held descriptor: without this, a second
    // listing would start where the first one ended and find nothing.
    rewinddir(listing);
    names.clear();
    // readdir returns null both at the end and on an error, and only errno tells which, so it is
    // cleared before the loop and saved before closedir.
    errno = 0;
    while (dirent* entry = readdir(listing))
      if (std::string name = entry->d_name; name != "." && name != "..") names.push_back(std::move(name));
    int error = errno;
    closedir(listing);
    return error;
  }

  int create_lock_in(Handle folder, const std::string& name, uint32_t mode, Handle& file,
                     FileStatus& st) override {
    int fd = openat(fd_of(folder), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    if (int error = status_of_open(fd, st)) return error;
    file = fd;
    return 0;
  }

  // A lock file the program may not write is opened to read: a read lock still tells whether another
  // program holds it.
  int open_lock_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) override {
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    // Without O_CREAT, a lock file that has gone gives ENOENT instead of a new file.
    int fd = openat(fd_of(folder), name.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES) fd = openat(fd_of(folder), name.c_str(), O_RDONLY | kFlags);
    if (fd < 0) return errno;
    if (int error = status_of_open(fd, st)) return error;
    file = fd;
    return 0;
  }

  // From byte 0 to the end and beyond (l_len 0), so that it meets the Windows program's lock of byte 0.
  // A file open only to read takes a read lock (EBADF for a write lock), which meets a writer's all the
  // same.
  int lock_file(Handle file) override {
    // The braces also set l_pid to 0, which the F_OFD commands require.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int locked;
    // The first EBADF changes the request to a read lock and tries again; a second one ends the
    // loop as a failure. EINTR repeats the same request.
    while ((locked = fcntl(fd_of(file), F_OFD_SETLK, &whole)) != 0 && (errno == EINTR || errno == EBADF)) {
      if (errno == EBADF && whole.l_type == F_RDLCK) break;
      if (errno == EBADF) whole.l_type = F_RDLCK;
    }
    if (locked == 0) return 0;
    // F_OFD_SETLK does not wait. A lock held elsewhere may show as either error, so both become
    // the one value that the seam promises.
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
  }

  int folder_medium(Handle folder, bool& network, bool& read_only) override {
    struct statfs info {};
    if (fstatfs(fd_of(folder), &info) != 0) return errno;
    // Where f_type is a signed 32-bit type, a value such as 0xFF534D42 is negative; the cast lets
    // it match its case.
    switch (static_cast<unsigned long>(info.f_type)) {
      case 0x65735546:  // FUSE (sshfs and the like)
      case 0x6969:      // NFS
      case 0xFF534D42:  // CIFS
      case 0xFE534D42:  // SMB2
      case 0x517B:      // SMB
        network = true;
        break;
      default: network = false;
    }
    // This is a property of the mount: a folder that merely denies the user writing does not
    // count.
    read_only = (info.f_flags & ST_RDONLY) != 0;
    return 0;
  }

  int random_bytes(void* buffer, size_t size) override {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
      // May give fewer bytes than asked or be interrupted, so the loop goes on until the buffer is
      // full.
      ssize_t n = getrandom(bytes, size, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      bytes += n;
      size -= size_t(n);
    }
    return 0;
  }

  uint32_t user_id() override { return geteuid(); }

  // The system keeps the path of every open folder, and marks one that was removed.
  int folder_path(Handle folder, std::string& path) override {
    struct stat info {};
    if (fstat(fd_of(folder), &info) != 0) return errno;
    // A folder that was removed while held open can still be queried, but has no links left. The
    // mark looked for below is a second test of the same thing.
    if (info.st_nlink == 0) return ENOENT;
    char held[32];
    // This link leads to the folder's present path, so a renamed folder gives its new name. The 14
    // characters, up to 10 digits and the final zero fit in 32.
    std::snprintf(held, sizeof held, "/proc/self/fd/%d", fd_of(folder));
    std::string target;
    if (int error = read_link(held, target)) return error;
    if (target.empty() || target[0] != '/' || target.ends_with(" (deleted)")) return ENOENT;
    path = std::move(target);
    return 0;
  }

  int working_folder(std::string& path) override {
    char buffer[PATH_MAX];
    // A path too long for the buffer fails with ERANGE and is not cut.
    if (!getcwd(buffer, sizeof buffer)) return errno;
    path = buffer;
    return 0;
  }
};

}  // namespace

FileSystem& platform_file_system() {
  // Built on first use and kept until the program ends, so the reference stays valid for callers
  // that hold it.
  static PosixFileSystem calls;
  return calls;
}
