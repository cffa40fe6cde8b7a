#include "store/single_instance.h"

#include <cerrno>

#include "store/file_system.h"
#include "store/replace_file.h"
#include "store/store_file.h"

Lock lock_store() {
  std::string real = resolve_links(kStoreFile);
  size_t slash = real.rfind('/');
  int error = file_system().lock(slash == std::string::npos ? "." : real.substr(0, slash + 1));
  if (error == 0) return {};
  if (error == EWOULDBLOCK) return {Lock::taken};
  return {Lock::impossible, error};
}
