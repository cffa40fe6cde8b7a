/*
 * Gives fuzz targets a console fed from memory and a scratch directory, and aborts the process
 * when a check fails. init_console_io() has to come before feed_stdin(), which refills the memory
 * file that it put behind standard input. The first FreshWorkDir makes the directory that later
 * ones empty and use again, and files_here() lists that directory through work_fd, whatever the
 * current one is.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/encoding.h"
#include "console/read.h"
#include "store/record.h"
#include "text/scan.h"

namespace {

int typed_fd = -1;
int work_fd = -1;
std::string work_path;

// The same directory for every run of the process, on a memory file system where there is one: saves
// sync their files, and that should not be what a run spends its time on.
void make_work_dir() {
  std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string name = base + "/qingtong-fuzz-XXXXXX";
  // mkdtemp() replaces the X's inside `name` itself, so the path is copied to work_path only
  // afterwards.
  FUZZ_CHECK(mkdtemp(name.data()) != nullptr);
  work_path = name;
  work_fd = open(work_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(work_fd >= 0);
}

// unlinkat() without AT_REMOVEDIR takes no directories: a subfolder left by a run fails the check
// here.
void empty_work_dir() {
  for (const std::string& name : files_here()) FUZZ_CHECK(unlinkat(work_fd, name.c_str(), 0) == 0);
}

// rmdir() removes only an empty directory, hence the emptying first. This runs at a normal exit;
// abort() skips atexit handlers, so a failed check leaves the directory and its files in place.
void remove_work_dir() {
  empty_work_dir();
  rmdir(work_path.c_str());
}

}  // namespace

void check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

void init_console_io() {
  setenv("LC_ALL", "C", 1);
  init_encoding();
  int nowhere = open("/dev/null", O_WRONLY);
  FUZZ_CHECK(nowhere >= 0 && dup2(nowhere, STDOUT_FILENO) == STDOUT_FILENO);
  close(nowhere);
  typed_fd = memfd_create("typed", 0);
  FUZZ_CHECK(typed_fd >= 0 && dup2(typed_fd, STDIN_FILENO) == STDIN_FILENO);
}

void feed_stdin(const uint8_t* data, size_t size) {
  // Standard input shares the memory file's offset, so rewinding one rewinds both.
  FUZZ_CHECK(ftruncate(typed_fd, 0) == 0);
  FUZZ_CHECK(pwrite(typed_fd, data, size, 0) == ssize_t(size));
  FUZZ_CHECK(lseek(STDIN_FILENO, 0, SEEK_SET) == 0);
  restart_input();
}

FreshWorkDir::FreshWorkDir() {
  if (work_fd < 0) {
    make_work_dir();
    std::atexit(remove_work_dir);
  }
  // Opened before the fchdir(), while "." is still the caller's directory; the destructor returns
  // through this descriptor.
  home_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(home_ >= 0 && fchdir(work_fd) == 0);
  empty_work_dir();
}

FreshWorkDir::~FreshWorkDir() {
  FUZZ_CHECK(fchdir(home_) == 0);
  close(home_);
}

std::vector<std::string> files_here() {
  // closedir() closes the descriptor it was given, so it gets a copy and work_fd stays open for
  // the next listing.
  DIR* dir = fdopendir(dup(work_fd));
  FUZZ_CHECK(dir != nullptr);
  rewinddir(dir);  // the copy shares its position with work_fd, left at the end by the last listing
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.push_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void write_file(const char* name, const void* data, size_t size) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, data, size) == ssize_t(size));
  close(fd);
}

std::string read_file(const char* name) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  std::string content;
  char chunk[65536];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) content.append(chunk, n);
  // read() gives 0 at the end of the file and -1 on an error, which must not pass for a short
  // file.
  FUZZ_CHECK(n == 0);
  close(fd);
  return content;
}

void clear_table() {
  std::fill(s, s + STORE_CAPACITY, Student{});
  N = 0;
}

void check_fields(const Student* table, int count) {
  for (int i = 0; i < count; ++i) {
    for (const Field& field : kFields) {
      if (field.is_number()) continue;
      const char* text = field.text(table[i]);
      // With no zero byte in the field strnlen() returns field.room, so the check below fails
      // without reading past the field.
      size_t length = strnlen(text, field.room);
      FUZZ_CHECK(length > 0 && length < field.room);
      FUZZ_CHECK(std::none_of(text, text + length, [](char c) { return is_scan_space(c); }));
    }
  }
}

// strcmp() needs terminated texts, which check_fields() can establish beforehand.
void check_same_records(const Student* a, const Student* b, int count) {
  for (int i = 0; i < count; ++i) {
    for (const Field& field : kFields)
      FUZZ_CHECK(field.is_number() ? field.number(a[i]) == field.number(b[i])
                                   : std::strcmp(field.text(a[i]), field.text(b[i])) == 0);
  }
}
