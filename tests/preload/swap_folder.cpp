// Preloaded into the program by a test, as another user who may write in its temporary folder: when the
// first file is opened for writing by fopen64 (the workbook library's zip code creating the workbook), the
// program's private folder in $TMPDIR is first renamed to "moved" and a link to $SWAP_LINK_TO takes its
// name, as such a user could do at that moment.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void swap_private_folder() {
  const char* temporary = std::getenv("TMPDIR");
  const char* target = std::getenv("SWAP_LINK_TO");
  if (!temporary || !target) return;
  DIR* folder = opendir(temporary);
  if (!folder) return;
  while (const dirent* entry = readdir(folder)) {
    if (!std::string_view(entry->d_name).starts_with("qingtong-xlsx-")) continue;
    std::string name = std::string(temporary) + "/" + entry->d_name;
    if (rename(name.c_str(), (std::string(temporary) + "/moved").c_str()) == 0) symlink(target, name.c_str());
    break;
  }
  closedir(folder);
}

}  // namespace

extern "C" std::FILE* fopen64(const char* name, const char* mode) {
  using Open = std::FILE* (*)(const char*, const char*);
  static auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "fopen64"));
  static bool swapped = false;
  if (!swapped && mode[0] == 'w') {
    swapped = true;
    swap_private_folder();
  }
  return real(name, mode);
}
