/*
 * The steps run in a fixed order through one check that ends the process at the first failure, so
 * the rename is reached only after the new content is written, synced and closed.
 */
#include "floor_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* step) {
  if (ok) return;
  std::perror(step);
  std::exit(1);
}

}  // namespace

void save_safely(const char* name, const char* data, size_t size) {
  char temp[256];
  check(std::snprintf(temp, sizeof temp, ".%s.tmp", name) < int(sizeof temp), "name");
  int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  check(fd >= 0, "open");
  // An empty save makes no write call; a short write counts as a failure.
  check(size == 0 || write(fd, data, size) == ssize_t(size), "write");
  check(fsync(fd) == 0, "fsync");
  check(close(fd) == 0, "close");
  check(rename(temp, name) == 0, "rename");
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(folder >= 0 && fsync(folder) == 0, "fsync of the folder");
  close(folder);
}
