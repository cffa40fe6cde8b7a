#include "store/single_instance.h"

#include <cerrno>

#include "store/file_system.h"
#include "store/replace_file.h"
#include "store/store_file.h"

Lock lock_store() {
  settle_store_files();
  int error = 0;
  FileSystem::Handle folder = store_folder(error);
  if (!error) error = file_system().lock_folder(folder);
  if (error == 0) return {};
  if (error == EWOULDBLOCK) return {Lock::taken};
  return {Lock::impossible, error};
}
