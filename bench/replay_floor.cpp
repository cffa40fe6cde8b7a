// The replay floor: reads the input of a session to its end, makes the saves of a plan (one line per save:
// file name and size), the safe way, and writes the screen that the program showed for the session, whole.
// The least that a program can do for the same session: system calls on plain buffers.
//   replay_floor SCREEN_FILE PLAN_FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "floor_save.h"

namespace {

constexpr size_t kMaxSaves = 4096;
constexpr size_t kMaxSave = 1 << 16;

struct Save {
  char file[64];
  size_t size;
};
Save plan[kMaxSaves];
char content[kMaxSave];

// Reads all of `fd` into a buffer from malloc; returns its size.
size_t read_whole(int fd, char*& text) {
  size_t size = 0, room = 1 << 16;
  text = static_cast<char*>(std::malloc(room));
  ssize_t n;
  while (text && (n = read(fd, text + size, room - size)) > 0)
    if ((size += n) == room) text = static_cast<char*>(std::realloc(text, room *= 2));
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int screen_fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (screen_fd < 0) return 1;
  char* screen;
  size_t screen_size = read_whole(screen_fd, screen);
  close(screen_fd);
  size_t saves = 0;
  if (FILE* list = std::fopen(argv[2], "r")) {
    while (saves < kMaxSaves && std::fscanf(list, "%63s %zu", plan[saves].file, &plan[saves].size) == 2)
      if (plan[saves++].size > kMaxSave) return 2;
    std::fclose(list);
  }
  char* input;
  read_whole(STDIN_FILENO, input);
  for (size_t i = 0; i < saves; ++i) save_safely(plan[i].file, content, plan[i].size);
  for (size_t at = 0; at < screen_size;) {
    ssize_t n = write(STDOUT_FILENO, screen + at, screen_size - at);
    if (n <= 0) return 1;
    at += n;
  }
  return 0;
}
