// Replacing a file whole or not at all: a temporary file beside it, synced, renamed over it.
#pragma once

#include <cstddef>

// Replaces the file `name` leads to with `size` bytes of `data`, keeping its permission bits.
// Returns 0, or the errno of the step that failed; the old file is then untouched and no temporary is left.
int replace_file(const char* name, const char* data, size_t size);

// Keeps the file `name` leads to as it is now under a free backup name beside it ("NAME.bak", then
// "NAME.bak.2", ...). Returns 0 or an errno.
int keep_backup(const char* name);
