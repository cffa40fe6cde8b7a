/*
 * Chooses between the platform's file calls and a replacement, which is held but not owned.
 */
#include "store/file_system.h"

namespace {

FileSystem* in_use = nullptr;

}  // namespace

FileSystem& file_system() { return in_use ? *in_use : platform_file_system(); }

// Passes by in_use, which may be this very object: its calls would then recurse forever.
FileSystem& ForwardingFileSystem::real() { return platform_file_system(); }

FileSystem* use_file_system(FileSystem* calls) {
  FileSystem* before = in_use;
  in_use = calls;
  return before;
}
