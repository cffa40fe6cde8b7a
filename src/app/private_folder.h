// A folder of the program's own in the user's temporary folder, for the files that a library insists on
// writing itself. It is readable by the user alone and held from its creation: while it stands it is the
// working directory, so that the library, handed names relative to it, writes there even when another
// user renames it and puts a link in its place, and a temporary folder's long path never reaches the
// library. When it goes, the working directory it replaced is the working directory again, and the one
// file that the library was told to make is removed through the held folder, then the folder itself.
#pragma once

#include <memory>
#include <string>

class PrivateFolder {
 public:
  // `file` names the one file (ASCII, relative) that the library will make in the folder.
  explicit PrivateFolder(const char* file);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Why the folder could not be made or entered, an errno; 0 when it is the working directory.
  int error() const { return error_; }
  // Reads the file into `bytes`; returns 0 or an errno.
  int read_file(std::string& bytes) const;

 private:
  struct Held;  // what the platform holds of the folder
  std::unique_ptr<Held> held_;
  int error_ = 0;
};
