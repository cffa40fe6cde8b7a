#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/private_folder.h"

// Folders are held by O_PATH descriptors: they serve as the working directory and as the folder of the
// *at calls, and need no right to read the folder.
struct PrivateFolder::Held {
  const char* file = nullptr;
  int left = -1;     // the working directory that the folder replaced
  int parent = -1;   // the user's temporary folder
  int folder = -1;   // the folder, from its creation on
  std::string name;  // its name in the temporary folder
  ~Held() {
    for (int held : {folder, parent, left})
      if (held >= 0) close(held);
  }
};

namespace {

constexpr int kHeld = O_PATH | O_DIRECTORY | O_CLOEXEC;

// 0 when `folder` is a folder of this user's that no one else may enter, as mkdtemp makes it; otherwise
// something else took its name before it was held.
int made_here(int folder) {
  struct stat status;
  if (fstat(folder, &status) != 0) return errno;
  bool own = S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
  return own ? 0 : EEXIST;
}

}  // namespace

PrivateFolder::PrivateFolder(const char* file) : held_(std::make_unique<Held>()) {
  Held& held = *held_;
  held.file = file;
  const char* temporary = std::getenv("TMPDIR");
  held.left = open(".", kHeld);
  if (held.left >= 0) held.parent = open(temporary && *temporary ? temporary : "/tmp", kHeld);
  // The folder is made by a name relative to the temporary folder, however long that folder's path.
  std::string name = "qingtong-xlsx-XXXXXX";
  if (held.parent < 0 || fchdir(held.parent) != 0 || !mkdtemp(name.data())) {  // mode 0700
    error_ = errno;
    return;
  }
  held.name = name;
  held.folder = openat(held.parent, name.c_str(), kHeld | O_NOFOLLOW);
  if (held.folder < 0) {
    error_ = errno;
    return;
  }
  error_ = made_here(held.folder);
  if (!error_ && fchdir(held.folder) != 0) error_ = errno;
}

PrivateFolder::~PrivateFolder() {
  const Held& held = *held_;
  if (held.left >= 0) {
    // Should the way back be barred (the directory left lost its search right), what follows the export
    // writes to standard output alone all the same.
    int back = fchdir(held.left);
    static_cast<void>(back);
  }
  if (held.folder < 0 || made_here(held.folder) != 0) return;
  unlinkat(held.folder, held.file, 0);
  // The folder's name is removed only while it still names the folder: a rename leaves an empty folder.
  struct stat folder, named;
  if (fstat(held.folder, &folder) == 0 &&
      fstatat(held.parent, held.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      folder.st_dev == named.st_dev && folder.st_ino == named.st_ino)
    unlinkat(held.parent, held.name.c_str(), AT_REMOVEDIR);
}

int PrivateFolder::read_file(std::string& bytes) const {
  int file = openat(held_->folder, held_->file, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return errno;
  char buffer[65536];
  ssize_t got;
  while ((got = read(file, buffer, sizeof buffer)) != 0) {
    if (got > 0)
      bytes.append(buffer, size_t(got));
    else if (errno != EINTR)
      break;
  }
  int error = got < 0 ? errno : 0;
  close(file);
  return error;
}
