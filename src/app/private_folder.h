// A folder of the program's own in the user's temporary folder, for files that a library insists on
// writing itself: made readable by the user alone, and removed with everything in it when it goes.
#pragma once

#include <string>

class PrivateFolder {
 public:
  PrivateFolder();
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Its path, in narrow characters that any C library's fopen takes (ASCII on Windows, by the folder's
  // short form where its long one is not), ending in the separator; empty when it could not be made.
  const std::string& path() const { return path_; }
  // Why it could not be made: an errno.
  int error() const { return error_; }

 private:
  std::string path_;
  int error_ = 0;
};
