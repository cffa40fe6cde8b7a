#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "app/private_folder.h"

PrivateFolder::PrivateFolder() {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = temporary && *temporary ? temporary : "/tmp";
  pattern += "/qingtong-xlsx-XXXXXX";
  if (!mkdtemp(pattern.data())) {  // mode 0700
    error_ = errno;
    return;
  }
  path_ = pattern + "/";
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  if (DIR* folder = opendir(path_.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      std::string_view name = entry->d_name;
      if (name != "." && name != "..") unlink((path_ + entry->d_name).c_str());
    }
    closedir(folder);
  }
  rmdir(path_.c_str());
}
