// The least that a safe save does: a temporary file beside the target, written, synced and renamed over
// it, then the folder synced so that the rename lasts.
#pragma once

#include <cstddef>

// Replaces `name` in the working directory with `size` bytes of `data`; exits the process on a failure.
void save_safely(const char* name, const char* data, size_t size);
