/*
 * Converts text between encodings through iconv and deletes folder trees depth first.
 */
#include "support/files.h"

#include <dirent.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

bool convert_text(std::string_view text, const char* to, const char* from, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return false;
  // Four bytes of room per input byte plus four, so 3 bytes get 16; if that ran out, iconv would
  // fail and the result be false.
  out.assign(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  char* at = out.data();
  size_t in_left = text.size(), out_left = out.size();
  size_t done = iconv(cd, &in, &in_left, &at, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return done != size_t(-1);
}

void remove_tree(const std::string& path) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link is unlinked and its target stays.
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  chmod(path.c_str(), 0700);
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") remove_tree(path + "/" + name);
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}
