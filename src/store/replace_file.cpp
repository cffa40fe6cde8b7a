#include "store/replace_file.h"

#include <cerrno>

#include "store/file_system.h"

namespace {

constexpr int kMostLinks = 40;  // as many as the system follows in one name

// The file that a save of a name replaces, and what it keeps of the old one.
struct Target {
  std::string path;
  FileStatus status;  // kind `missing` when there is no file yet
};

int find_target(const std::string& name, Target& target) {
  if (int error = follow_links(name, target.path, target.status)) return error;
  switch (target.status.kind) {
    case FileStatus::missing: return 0;
    case FileStatus::regular: return file_system().may_write(target.path);
    default: return kNotRegularFile;  // a link here is one too many to follow
  }
}

// A name beside `target` that no file of the user's has: a part of the program's own, unique to this
// process and this try. A crash leaves it behind as a dot file that nothing reads as a register.
std::string temp_name(const std::string& target, unsigned attempt) {
  size_t base = target.rfind('/') + 1;  // npos + 1 is 0: no folder
  return target.substr(0, base) + "." + target.substr(base) + "." +
         std::to_string(file_system().process_id()) + "-" + std::to_string(attempt) + ".tmp";
}

constexpr unsigned kTempAttempts = 100;

// Creates the temporary file exclusively under a name that was free; a name taken, whatever has it, is
// left alone and the next one tried.
int create_temp(const std::string& target, std::string& temp, FileSystem::Handle& file) {
  static unsigned attempts = 0;  // never the same name twice in one process
  int error = EEXIST;
  for (unsigned tries = 0; tries < kTempAttempts && error == EEXIST; ++tries)
    error = file_system().create(temp = temp_name(target, ++attempts), file);
  return error;
}

// Writes the temporary file whole. It starts readable by its owner alone; the old file's owner comes
// before its bits, since a change of owner may clear some of them.
int write_temp(std::string& temp, const Target& target, const char* data, size_t size, uint32_t most_mode) {
  FileSystem& fs = file_system();
  FileSystem::Handle file;
  if (int error = create_temp(target.path, temp, file)) {
    temp.clear();  // none was made: nothing to remove
    return error;
  }
  bool exists = target.status.kind == FileStatus::regular;
  if (exists) fs.set_owner(file, target.status.owner, target.status.group);  // kept where allowed
  uint32_t mode = (exists ? target.status.mode : fs.new_file_mode()) & most_mode;
  int error = fs.set_mode(file, mode);
  if (!error) error = fs.write(file, data, size);
  if (!error) error = fs.sync(file);
  int closed = fs.close(file);
  return error ? error : closed;
}

}  // namespace

int follow_links(const std::string& name, std::string& target, FileStatus& status) {
  target = name;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    if (int error = file_system().status(target, status, false)) return error;
    std::string next;
    // Only a link is read: a plain file's status is all a save needs of it.
    if (status.kind != FileStatus::symbolic_link || file_system().read_link(target, next) != 0 ||
        next.empty())
      return 0;
    if (next[0] != '/') next.insert(0, target, 0, target.rfind('/') + 1);  // relative to the link's folder
    target = std::move(next);
  }
  return 0;
}

std::string resolve_links(const std::string& name) {
  std::string target;
  FileStatus status;
  follow_links(name, target, status);
  return target;
}

namespace {

// Writes `size` bytes of `data` under the name `target` leads to, whole or not at all: over the old file,
// or, with `only_new`, only where no file has that name by the time the new one is complete.
Replaced write_file(const Target& target, const char* data, size_t size, uint32_t most_mode, bool only_new) {
  std::string temp;
  int error = write_temp(temp, target, data, size, most_mode);
  if (!error)
    error = only_new ? file_system().rename_new(temp, target.path) : file_system().rename(temp, target.path);
  if (error) {
    if (!temp.empty()) file_system().remove(temp);  // the program's own, made by this save
    return {error};
  }
  return {0, file_system().sync_folder(target.path)};
}

}  // namespace

int read_whole(const std::string& path, std::string& content) {
  FileSystem& fs = file_system();
  FileSystem::Handle file;
  FileStatus status;
  if (int error = fs.open_to_read(path, file, status)) return error;
  int error = status.kind == FileStatus::regular ? 0 : kNotRegularFile;
  char chunk[65536];
  size_t got = 0;
  while (!error && !(error = fs.read(file, chunk, sizeof chunk, got)) && got > 0) content.append(chunk, got);
  fs.close(file);
  return error;
}

Replaced replace_file(const std::string& name, const char* data, size_t size, uint32_t most_mode) {
  Target target;
  if (int error = find_target(name, target)) return {error};
  return write_file(target, data, size, most_mode, false);
}

namespace {

// Whether a file, a folder or anything else has the name `path`, in `taken`; the error of a status.
int name_taken(const std::string& path, bool& taken) {
  FileStatus status;
  int error = file_system().status(path, status, false);
  taken = error == 0 && status.kind != FileStatus::missing;
  return error;
}

std::string numbered_backup(const std::string& target, unsigned number) {
  std::string backup = target + ".bak";
  if (number > 1) backup.append(".").append(std::to_string(number));
  return backup;
}

// The number of the first backup name from `number` on that no file has. The numbers have no end.
int first_free_backup(const std::string& target, unsigned& number) {
  for (bool taken = true;; ++number) {
    if (int error = name_taken(numbered_backup(target, number), taken)) return error;
    if (!taken) return 0;
  }
}

}  // namespace

std::string backup_name(const std::string& name) {
  std::string target = resolve_links(name);
  unsigned number = 1;
  first_free_backup(target, number);
  return numbered_backup(target, number);
}

Replaced keep_backup(const std::string& name, std::string& kept_as) {
  std::string target;
  FileStatus original;
  if (int error = follow_links(name, target, original)) return {error};
  for (unsigned number = 1;; ++number) {
    if (int error = first_free_backup(target, number)) return {error};
    kept_as = numbered_backup(target, number);
    // A second name for the old file costs nothing and keeps all it has; a copy is the way where links are
    // not allowed, with the bits of the original, so that it is readable by no one more.
    int error = file_system().link(target, kept_as);
    if (error == 0) return {0, file_system().sync_folder(kept_as)};
    if (error == EEXIST) continue;  // taken since it was looked at
    std::string content;
    if ((error = read_whole(target, content))) return {error};
    Replaced copied = write_file({kept_as, {}}, content.data(), content.size(), original.mode, true);
    if (copied.error != EEXIST) return copied;
  }
}
