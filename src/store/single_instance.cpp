#include "store/single_instance.h"

#include <cerrno>

#include "store/file_system.h"
#include "store/replace_file.h"
#include "store/store_file.h"

Lock lock_store() {
  int error = file_system().lock(resolve_links(kStoreFile));
  if (error == 0) return {};
  if (error == EWOULDBLOCK) return {Lock::taken};
  return {Lock::impossible, error};
}
