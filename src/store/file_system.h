// The operating system's file calls that the program makes, behind one seam: the real calls of the
// platform by default, and in tests a wrapper of them that fails where a test says. Every call returns 0 or
// the errno of its failure; no other code calls the system's file calls itself. Names are the program's
// bytes: given to the system as they are on POSIX, converted from GBK to UTF-16 by the codec on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The end of a line in the platform's text files: CR LF on Windows, as its text-mode files have it.
#ifdef _WIN32
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

struct FileStatus {
  enum Kind { missing, regular, directory, symbolic_link, other } kind = missing;
  uint32_t mode = 0;  // permission bits
  uint32_t owner = 0, group = 0;
  uint64_t device = 0, inode = 0;  // together, which file it is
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
  // Creates a new file that only its owner may read or write; fails when the name exists.
  virtual int create(const std::string& path, Handle& file) = 0;
  virtual int set_mode(Handle file, uint32_t mode) = 0;
  virtual int set_owner(Handle file, uint32_t owner, uint32_t group) = 0;
  virtual int write(Handle file, const char* data, size_t size) = 0;  // all of it, or an error
  virtual int sync(Handle file) = 0;
  virtual int close(Handle file) = 0;
  // 0 when the program may open the existing file `path` for writing.
  virtual int may_write(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // Makes the entries of the folder that holds `path` durable.
  virtual int sync_folder(const std::string& path) = 0;
  // The permission bits that a new file gets by default (what the user's umask leaves of 0666).
  virtual uint32_t new_file_mode() = 0;
  // Holds a lock on the folder that holds `path` until the process ends; EWOULDBLOCK when another process
  // holds it.
  virtual int lock(const std::string& path) = 0;

  // Names of the program's own and files that must never take another's place.
  // A number of this process, which no other process running now has.
  virtual uint32_t process_id() = 0;
  // Renames `from` to `to` only when no file has the name `to`: EEXIST otherwise.
  virtual int rename_new(const std::string& from, const std::string& to) = 0;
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
  int create(const std::string& path, Handle& file) override { return real().create(path, file); }
  int set_mode(Handle file, uint32_t mode) override { return real().set_mode(file, mode); }
  int set_owner(Handle file, uint32_t owner, uint32_t group) override {
    return real().set_owner(file, owner, group);
  }
  int write(Handle file, const char* data, size_t size) override { return real().write(file, data, size); }
  int sync(Handle file) override { return real().sync(file); }
  int close(Handle file) override { return real().close(file); }
  int may_write(const std::string& path) override { return real().may_write(path); }
  int rename(const std::string& from, const std::string& to) override { return real().rename(from, to); }
  int link(const std::string& from, const std::string& to) override { return real().link(from, to); }
  int remove(const std::string& path) override { return real().remove(path); }
  int sync_folder(const std::string& path) override { return real().sync_folder(path); }
  uint32_t new_file_mode() override { return real().new_file_mode(); }
  int lock(const std::string& path) override { return real().lock(path); }

  uint32_t process_id() override { return real().process_id(); }
  int rename_new(const std::string& from, const std::string& to) override {
    return real().rename_new(from, to);
  }

 protected:
  static FileSystem& real();
};

// The calls in use: the platform's own unless a test has put others in their place.
FileSystem& file_system();

// Puts `calls` in place of the calls in use (nullptr: the platform's own again) and returns those before.
FileSystem* use_file_system(FileSystem* calls);

// The platform's own calls.
FileSystem& platform_file_system();
