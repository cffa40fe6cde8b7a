// What a part of the program tells on standard error while `run` runs, in the program's own GBK.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/encoding.h"

template <class Run>
std::string told(Run run) {
  std::fflush(stderr);
  FILE* kept = std::tmpfile();
  int before = dup(STDERR_FILENO);
  dup2(fileno(kept), STDERR_FILENO);
  run();
  std::fflush(stderr);
  dup2(before, STDERR_FILENO);
  close(before);
  std::string text;
  std::rewind(kept);
  for (int c; (c = std::fgetc(kept)) != EOF;) text += char(c);
  std::fclose(kept);
  std::string gbk;
  from_terminal(text.data(), text.size(), true, gbk);  // standard error is UTF-8 without a locale
  return gbk;
}
