// What a part of the program writes on a standard stream while `run` runs, in the program's own GBK.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/encoding.h"

template <class Run>
std::string written_on(int stream, Run run) {
  std::fflush(nullptr);
  FILE* kept = std::tmpfile();
  int before = dup(stream);
  dup2(fileno(kept), stream);
  run();
  std::fflush(nullptr);
  dup2(before, stream);
  close(before);
  std::string text;
  std::rewind(kept);
  for (int c; (c = std::fgetc(kept)) != EOF;) text += char(c);
  std::fclose(kept);
  std::string gbk;
  from_terminal(text.data(), text.size(), true, gbk);  // the streams are UTF-8 without a locale
  return gbk;
}

// What is told on standard error.
template <class Run>
std::string told(Run run) {
  return written_on(STDERR_FILENO, run);
}
