// The start-up floor: shows the main menu given as its first argument (the program's own bytes), waits for
// an answer, and writes a snapshot of the size given as the second, the safe way. The least that a program
// can do to be ready at the menu and to end.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "floor_save.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const char* menu = argv[1];
  size_t length = std::strlen(menu);
  if (write(STDOUT_FILENO, menu, length) != ssize_t(length)) return 1;
  char answer[64];
  if (read(STDIN_FILENO, answer, sizeof answer) < 0) return 1;
  static char snapshot[1 << 16];
  size_t size = std::strtoul(argv[2], nullptr, 10);
  if (size > sizeof snapshot) return 2;
  save_safely("newstudk.txt", snapshot, size);
  return 0;
}
