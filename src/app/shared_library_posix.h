// What the Linux program's libraries loaded at run time share: each function found by its name, and the
// line that says why a library could not be loaded.
#pragma once

#include <dlfcn.h>

#include <string>

// Points `function` at `library`'s function `name`; false when the library has none of that name.
template <typename Function>
bool find_function(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// `packages` (GBK, the libraries and their packages), then the loader's own reason (a file missing, broken,
// a function it lacks), whose names may hold control characters: they are shown, never sent.
std::string not_loaded(const char* packages);
