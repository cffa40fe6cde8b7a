// A test's file system: the real calls, but those a derived class changes, in use for the life of the
// object and the one before it back afterwards.
#pragma once

#include "store/file_system.h"

class InstalledFileSystem : public ForwardingFileSystem {
 public:
  InstalledFileSystem() : before_(use_file_system(this)) {}
  ~InstalledFileSystem() override { use_file_system(before_); }
  InstalledFileSystem(const InstalledFileSystem&) = delete;
  InstalledFileSystem& operator=(const InstalledFileSystem&) = delete;

 private:
  FileSystem* before_;
};
