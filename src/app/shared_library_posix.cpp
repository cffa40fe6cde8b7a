/*
 * Joins the caller's package text to the dynamic loader's last error.
 */
#include "app/shared_library_posix.h"

#include "text/controls.h"

std::string not_loaded(const char* packages) {
  // Read once into a local, since dlerror clears its message when called.
  const char* loader = dlerror();
  return packages + controls_shown(loader ? loader : "");
}
