// The operating system's file calls that the program makes, behind one seam: the real calls of the
// platform by default, and in tests a wrapper of them that fails where a test says. Every call returns 0 or
// the errno of its failure; no other code calls the system's file calls itself. Names are the program's
// bytes: given to the system as they are on POSIX, converted from GBK to UTF-16 by the codec on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The end of a line in the platform's text files: CR LF on Windows, as its text-mode files have it.
#ifdef _WIN32
constexpr char kLineEnd[] = "\r\n";
constexpr char kPathSeparators[] = "/\\";
#else
constexpr char kLineEnd[] = "\n";
constexpr char kPathSeparators[] = "/";
#endif

#ifdef _WIN32
// The errno value that the notices know for an error of Windows, as GetLastError gives it.
int errno_of(unsigned long error);
#endif

struct FileStatus {
  enum Kind { missing, regular, directory, symbolic_link, other } kind = missing;
  uint32_t mode = 0;  // permission bits
  uint32_t owner = 0, group = 0;
  uint64_t device = 0, inode = 0;  // together, which file it is
  uint32_t links = 0;              // the names the file has, in every folder
  int64_t modified = 0;            // when its content last changed, in nanoseconds of the system's clock
  bool same_file_as(const FileStatus& that) const {
    return kind == that.kind && device == that.device && inode == that.inode;
  }
};

class FileSystem {
 public:
  using Handle = intptr_t;

  virtual ~FileSystem() = default;

  // The status of `path` itself (a link is a link) or, with `follow`, of what its links lead to; a name
  // that leads nowhere is `missing` with 0 returned.
  virtual int status(const std::string& path, FileStatus& st, bool follow) = 0;
  virtual int read_link(const std::string& path, std::string& target) = 0;
  // Opens an existing file for reading without ever blocking (a FIFO does not wait for a writer) and tells
  // what it is.
  virtual int open_to_read(const std::string& path, Handle& file, FileStatus& st) = 0;
  // Reads up to `size` bytes; `got` is 0 at the end of the file.
  virtual int read(Handle file, char* buffer, size_t size, size_t& got) = 0;
  virtual int set_mode(Handle file, uint32_t mode) = 0;
  virtual int set_owner(Handle file, uint32_t owner, uint32_t group) = 0;
  virtual int write(Handle file, const char* data, size_t size) = 0;  // all of it, or an error
  virtual int sync(Handle file) = 0;
  virtual int close(Handle file) = 0;
  // The permission bits that a new file gets by default (what the user's umask leaves of 0666).
  virtual uint32_t new_file_mode() = 0;

  // Names in a folder that the program holds open from the start: what a name leads to is settled by that
  // folder, whatever is renamed or linked above it later, and a link in the name itself is never followed.
  // Opens the folder `path` (its links followed) and holds it until close_folder; on Windows it can then
  // be neither renamed nor removed.
  virtual int open_folder(const std::string& path, Handle& folder) = 0;
  virtual int close_folder(Handle folder) = 0;
  // The status of `name` itself: a link (a reparse point on Windows) is a link.
  virtual int status_in(Handle folder, const std::string& name, FileStatus& st) = 0;
  // As open_to_read; ELOOP when `name` is a link.
  virtual int open_to_read_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) = 0;
  // Creates a new file that only its owner may read or write; EEXIST when anything has the name.
  virtual int create_in(Handle folder, const std::string& name, Handle& file) = 0;
  // 0 when the program may open the existing file `name` for writing.
  virtual int may_write_in(Handle folder, const std::string& name) = 0;
  // Renames `from` to `to`, over a file of that name, or with `replace` false only where none is (EEXIST).
  virtual int rename_in(Handle folder, const std::string& from, const std::string& to, bool replace) = 0;
  // Gives the file `from` the name `to` in one step, the file that had the name kept aside: `aside` is a
  // name for it (EEXIST when a file has it) and says afterwards where it is (`from` itself where the two
  // files swapped names). ENOENT when no file has the name `to`; EINVAL or ENOSYS where the system cannot
  // do it in one step. Nothing has changed unless it returns 0.
  virtual int replace_in(Handle folder, const std::string& from, const std::string& to,
                         std::string& aside) = 0;
  // Gives the file `from` (never what a link leads to) the second name `to`.
  virtual int link_in(Handle folder, const std::string& from, const std::string& to) = 0;
  virtual int remove_in(Handle folder, const std::string& name) = 0;
  // Makes the folder's entries durable.
  virtual int sync_folder_in(Handle folder) = 0;
  // Every name in the folder but . and ..
  virtual int names_in(Handle folder, std::vector<std::string>& names) = 0;
  // The lock file beside the register, which other programs may read, and remove, while it is held:
  // created exclusively (EEXIST when anything has the name) with at most the bits `mode`, or an existing
  // one opened for reading and, where the program may, writing; a link is never followed. `st` tells
  // which file it is.
  virtual int create_lock_in(Handle folder, const std::string& name, uint32_t mode, Handle& file,
                             FileStatus& st) = 0;
  virtual int open_lock_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) = 0;
  // Holds the system's lock on the open file until it is closed: a write lock on all of it on POSIX (an
  // open file description's, which every lock of the byte-range kind meets), LockFileEx on its first
  // byte on Windows; EWOULDBLOCK when another program holds one.
  virtual int lock_file(Handle file) = 0;
  // What holds the folder: `network`, a network file system or a FUSE one (which may be a network's),
  // where a system lock taken here does not reach the other computers and what they write may be seen
  // late; `read_only`, a medium that cannot be written at all (a CD, a write-protected stick).
  virtual int folder_medium(Handle folder, bool& network, bool& read_only) = 0;
  // `size` bytes that nobody can guess, from the system's random source.
  virtual int random_bytes(void* buffer, size_t size) = 0;
  // The user as whom the program runs (POSIX; 0 on Windows, which follows no links).
  virtual uint32_t user_id() = 0;
  // Where the held folder is now, as a full path: ENOENT when it has none any more (it was removed), the
  // error of the medium when that is gone.
  virtual int folder_path(Handle folder, std::string& path) = 0;
  // The full path of the working folder.
  virtual int working_folder(std::string& path) = 0;
};

// Forwards every call to the platform's own calls, as a base for file systems that change a few of them: a
// test that wants one call to fail overrides that one.
class ForwardingFileSystem : public FileSystem {
 public:
  int status(const std::string& path, FileStatus& st, bool follow) override {
    return real().status(path, st, follow);
  }
  int read_link(const std::string& path, std::string& target) override {
    return real().read_link(path, target);
  }
  int open_to_read(const std::string& path, Handle& file, FileStatus& st) override {
    return real().open_to_read(path, file, st);
  }
  int read(Handle file, char* buffer, size_t size, size_t& got) override {
    return real().read(file, buffer, size, got);
  }
  int set_mode(Handle file, uint32_t mode) override { return real().set_mode(file, mode); }
  int set_owner(Handle file, uint32_t owner, uint32_t group) override {
    return real().set_owner(file, owner, group);
  }
  int write(Handle file, const char* data, size_t size) override { return real().write(file, data, size); }
  int sync(Handle file) override { return real().sync(file); }
  int close(Handle file) override { return real().close(file); }
  uint32_t new_file_mode() override { return real().new_file_mode(); }

  int open_folder(const std::string& path, Handle& folder) override {
    return real().open_folder(path, folder);
  }
  int close_folder(Handle folder) override { return real().close_folder(folder); }
  int status_in(Handle folder, const std::string& name, FileStatus& st) override {
    return real().status_in(folder, name, st);
  }
  int open_to_read_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) override {
    return real().open_to_read_in(folder, name, file, st);
  }
  int create_in(Handle folder, const std::string& name, Handle& file) override {
    return real().create_in(folder, name, file);
  }
  int may_write_in(Handle folder, const std::string& name) override {
    return real().may_write_in(folder, name);
  }
  int rename_in(Handle folder, const std::string& from, const std::string& to, bool replace) override {
    return real().rename_in(folder, from, to, replace);
  }
  int replace_in(Handle folder, const std::string& from, const std::string& to, std::string& aside) override {
    return real().replace_in(folder, from, to, aside);
  }
  int link_in(Handle folder, const std::string& from, const std::string& to) override {
    return real().link_in(folder, from, to);
  }
  int remove_in(Handle folder, const std::string& name) override { return real().remove_in(folder, name); }
  int sync_folder_in(Handle folder) override { return real().sync_folder_in(folder); }
  int names_in(Handle folder, std::vector<std::string>& names) override {
    return real().names_in(folder, names);
  }
  int create_lock_in(Handle folder, const std::string& name, uint32_t mode, Handle& file,
                     FileStatus& st) override {
    return real().create_lock_in(folder, name, mode, file, st);
  }
  int open_lock_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) override {
    return real().open_lock_in(folder, name, file, st);
  }
  int lock_file(Handle file) override { return real().lock_file(file); }
  int folder_medium(Handle folder, bool& network, bool& read_only) override {
    return real().folder_medium(folder, network, read_only);
  }
  int random_bytes(void* buffer, size_t size) override { return real().random_bytes(buffer, size); }
  uint32_t user_id() override { return real().user_id(); }
  int folder_path(Handle folder, std::string& path) override { return real().folder_path(folder, path); }
  int working_folder(std::string& path) override { return real().working_folder(path); }

 protected:
  static FileSystem& real();
};

// The calls in use: the platform's own unless a test has put others in their place.
FileSystem& file_system();

// Puts `calls` in place of the calls in use (nullptr: the platform's own again) and returns those before.
FileSystem* use_file_system(FileSystem* calls);

// The platform's own calls.
FileSystem& platform_file_system();
