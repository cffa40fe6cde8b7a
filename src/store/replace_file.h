// Replacing a file whole or not at all: a temporary file beside it, synced, renamed over it. Only a regular
// file (or a name that leads to none yet) is ever replaced, and its owner and rights go to the new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/file_system.h"

// Errors of the store's own, beside the system's errno values.
constexpr int kNotRegularFile = -1;   // the name leads to a device, a FIFO, a socket or a folder
constexpr int kSameAsStoreFile = -2;  // the snapshot's name leads to the store file itself

struct Replaced {
  int error = 0;         // the step that failed before the file was replaced; the old file is untouched
  int folder_error = 0;  // the file was replaced, but its folder could not be synced
  explicit operator bool() const { return error == 0; }
};

// Where `name` leads once its symbolic links are followed, and the status of what is there (itself a link
// when one cannot be read, or too many follow each other). Returns 0 or the error of a status.
int follow_links(const std::string& name, std::string& target, FileStatus& status);

// Where `name` leads once its symbolic links are followed.
std::string resolve_links(const std::string& name);

// Replaces the file `name` leads to with `size` bytes of `data`. An existing file keeps its permission bits
// (within `most_mode`), owner and group where the system allows it, and is replaced only when the program
// could write it; a new one gets the default bits within `most_mode`. The old file stays whole unless the
// new one is complete, and no temporary is left.
Replaced replace_file(const std::string& name, const char* data, size_t size, uint32_t most_mode = 07777);

// Reads the regular file `path` whole into `content`: kNotRegularFile when it is none.
int read_whole(const std::string& path, std::string& content);

// The name under which keep_backup would keep the file `name` leads to now: "NAME.bak", then "NAME.bak.2",
// ... beside the real file.
std::string backup_name(const std::string& name);

// Keeps the file `name` leads to as it is now under backup_name(name), with its owner and bits; `kept_as`
// is that name.
Replaced keep_backup(const std::string& name, std::string& kept_as);
