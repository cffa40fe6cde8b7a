#include "store/replace_file.h"

#include <cerrno>

#include "store/file_system.h"

int status_of(const Place& place, FileStatus& status) {
  return place.error ? place.error : file_system().status_in(place.folder, place.name, status);
}

namespace {

constexpr int kMostLinks = 40;  // as many as the system follows in one name

// What a save of a place replaces, and what it keeps of the old file; `known`, its status if just taken.
int find_target(const Place& place, FileStatus& status, const FileStatus* known = nullptr) {
  if (known) status = *known;
  if (int error = known ? 0 : status_of(place, status)) return error;
  switch (status.kind) {
    case FileStatus::missing: return 0;
    case FileStatus::regular: return file_system().may_write_in(place.folder, place.name);
    default: return kNotRegularFile;  // a link swapped in since the start is never followed
  }
}

constexpr unsigned kTempAttempts = 100;

// Creates the temporary file exclusively under a fresh name; a name taken, whatever has it, is left alone
// and another one tried.
int create_temp(const Place& place, std::string& temp, FileSystem::Handle& file) {
  int error = EEXIST;
  for (unsigned tries = 0; tries < kTempAttempts && error == EEXIST; ++tries) {
    if (int failed = temporary_name(place.name, temp)) return failed;
    error = file_system().create_in(place.folder, temp, file);
  }
  return error == EEXIST ? kNamesTaken : error;
}

// True when `error` of a change of bits or owner says that the file system keeps none (FAT through FUSE:
// ENOSYS; others: EPERM, EOPNOTSUPP).
bool keeps_no_bits(int error) { return error == ENOSYS || error == EPERM || error == EOPNOTSUPP; }

// Fills the new file `file`, just made as `name` beside the place, and closes it. It starts readable by its
// owner alone; the owner found at the start (else the old file's) comes before its bits, since a change of
// owner may clear some of them, and the bits stay within those found at the start.
// On a file system that keeps no bits the file is written all the same when it is no more readable than
// the bits it was to have.
int fill_new(const Place& place, const std::string& name, FileSystem::Handle file, const FileStatus& old,
             const char* data, size_t size, uint32_t most_mode, uint32_t least_mode = 0) {
  FileSystem& fs = file_system();
  bool exists = old.kind == FileStatus::regular;
  const FoundBits& found = found_bits();
  if (found.known || exists)  // kept where allowed
    fs.set_owner(file, found.known ? found.owner : old.owner, found.known ? found.group : old.group);
  uint32_t within = bits_within();
  uint32_t fresh = exists ? old.mode : found.known ? fs.new_file_mode() : within;  // within: the default
  uint32_t mode = (fresh & most_mode & within) | least_mode;
  int error = fs.set_mode(file, mode);
  if (keeps_no_bits(error)) {
    FileStatus made;
    if (fs.status_in(place.folder, name, made) == 0 && (made.mode & 0444 & ~mode) == 0) error = 0;
  }
  if (!error) error = fs.write(file, data, size);
  if (!error) error = fs.sync(file);
  int closed = fs.close(file);
  return error ? error : closed;
}

// Writes the temporary file whole.
int write_temp(const Place& place, std::string& temp, const FileStatus& old, const char* data, size_t size,
               uint32_t most_mode, uint32_t least_mode) {
  FileSystem::Handle file;
  if (int error = create_temp(place, temp, file)) {
    temp.clear();  // none was made: nothing to remove
    return error;
  }
  return fill_new(place, temp, file, old, data, size, most_mode, least_mode);
}

// Writes `size` bytes of `data` as the file at `place`, whole or not at all: over the old file `old`, or,
// with `replace` false, only where no file has the name by the time the new one is complete.
Replaced write_file(const Place& place, const FileStatus& old, const char* data, size_t size,
                    uint32_t most_mode, bool replace, uint32_t least_mode = 0) {
  std::string temp;
  int error = write_temp(place, temp, old, data, size, most_mode, least_mode);
  if (!error) error = file_system().rename_in(place.folder, temp, place.name, replace);
  if (error) {
    if (!temp.empty()) file_system().remove_in(place.folder, temp);  // the program's own, made by this save
    return {error};
  }
  return {0, file_system().sync_folder_in(place.folder)};
}

std::string folder_part(const std::string& path) {
  return path.substr(0, path.find_last_of(kPathSeparators) + 1);
}

// A link that another user planted is not followed, lest it aim the program's writes at a file of the
// user's elsewhere: only one of the user's own, root's, or the owner's of the folder that holds it (the
// rule of the kernel's protected_symlinks in sticky folders, which not every system applies).
bool trusted_link(const std::string& link, const FileStatus& status) {
  uint32_t user = file_system().user_id();
  if (status.owner == user || status.owner == 0) return true;
  std::string folder = folder_part(link);
  FileStatus holder;
  return file_system().status(folder.empty() ? "." : folder, holder, true) == 0 &&
         holder.owner == status.owner;
}

FoundBits bits_found;
bool default_asked = false;  // bits_found.mode holds the default bits, asked when first needed

}  // namespace

void keep_found_bits(const FoundBits& bits) {
  bits_found = bits;
  default_asked = false;
}

uint32_t bits_within() {
  if (!bits_found.known && !default_asked) {
    bits_found.mode = file_system().new_file_mode();
    default_asked = true;
  }
  return bits_found.mode;
}

const FoundBits& found_bits() { return bits_found; }

int temporary_name(const std::string& name, std::string& temp) {
  unsigned char random[8];
  if (int error = file_system().random_bytes(random, sizeof random)) return error;
  static constexpr char kHex[] = "0123456789abcdef";
  temp = "." + name + ".";
  for (unsigned char byte : random) {
    temp += kHex[byte >> 4];
    temp += kHex[byte & 15];
  }
  temp += ".tmp";
  return 0;
}

int follow_links(const std::string& name, std::string& target, FileStatus& status) {
  target = name;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    if (int error = file_system().status(target, status, false)) return error;
    std::string next;
    // Only a link is read: a plain file's status is all that is needed of it.
    if (status.kind != FileStatus::symbolic_link) return 0;
    if (!trusted_link(target, status)) return kForeignLink;
    if (file_system().read_link(target, next) != 0 || next.empty()) return 0;
    if (next[0] != '/') next.insert(0, folder_part(target));  // relative to the link's folder
    target = std::move(next);
  }
  return 0;
}

Place settle(const std::string& name) {
  Place place;
  place.error = follow_links(name, place.path, place.found);
  std::string folder = folder_part(place.path);
  place.name = place.path.substr(folder.size());
  if (!place.error) place.error = file_system().open_folder(folder.empty() ? "." : folder, place.folder);
  return place;
}

void release(Place& place) {
  if (!place.error) file_system().close_folder(place.folder);
  place = {};
}

int read_whole(const Place& place, std::string& content, size_t limit, FileStatus* opened) {
  if (place.error) return place.error;
  FileSystem& fs = file_system();
  FileSystem::Handle file;
  FileStatus own;
  FileStatus& status = opened ? *opened : own;
  if (int error = fs.open_to_read_in(place.folder, place.name, file, status)) return error;
  int error = status.kind == FileStatus::regular ? 0 : kNotRegularFile;
  char chunk[65536];
  size_t got = 0;
  while (!error && content.size() <= limit && !(error = fs.read(file, chunk, sizeof chunk, got)) && got > 0)
    content.append(chunk, got);
  fs.close(file);
  return error;
}

Replaced replace_file(const Place& place, const char* data, size_t size, uint32_t most_mode,
                      uint32_t least_mode) {
  FileStatus old;
  if (int error = find_target(place, old)) return {error};
  return write_file(place, old, data, size, most_mode, true, least_mode);
}

namespace {

std::string numbered_backup(const std::string& name, unsigned number) {
  std::string backup = name + ".bak";
  if (number > 1) backup.append(".").append(std::to_string(number));
  return backup;
}

// The number of the first backup name from `number` on that no file has. The numbers have no end.
int first_free_backup(const Place& place, unsigned& number) {
  if (place.error) return place.error;
  for (;; ++number) {
    FileStatus status;
    if (int error = file_system().status_in(place.folder, numbered_backup(place.name, number), status))
      return error;
    if (status.kind == FileStatus::missing) return 0;
  }
}

// True when `error` of a rename that must not replace says that the file system has no such rename and no
// second names either (exFAT, FAT: EPERM; others EOPNOTSUPP, EMLINK).
bool no_exclusive_rename(int error) { return error == EPERM || error == EOPNOTSUPP || error == EMLINK; }

// Writes `content` straight into the new file at `place`, made exclusively, synced: the way to a copy where
// no rename can refuse to replace. A copy that fails part-way is removed.
Replaced write_in_place(const Place& place, const std::string& content, uint32_t most_mode) {
  FileSystem::Handle file;
  if (int error = file_system().create_in(place.folder, place.name, file)) return {error};
  int error = fill_new(place, place.name, file, {}, content.data(), content.size(), most_mode);
  if (error) {
    file_system().remove_in(place.folder, place.name);  // the program's own, made just now
    return {error};
  }
  return {0, file_system().sync_folder_in(place.folder)};
}

}  // namespace

bool is_backup_name(const std::string& entry, const std::string& name) {
  std::string bak = name + ".bak";
  if (!entry.starts_with(bak)) return false;
  if (entry.size() == bak.size()) return true;
  if (entry[bak.size()] != '.' || entry.size() == bak.size() + 1) return false;
  return entry.find_first_not_of("0123456789", bak.size() + 1) == std::string::npos;
}

std::string backup_name(const Place& place) {
  unsigned number = 1;
  first_free_backup(place, number);
  return folder_part(place.path) + numbered_backup(place.name, number);
}

Replaced keep_backup(const Place& place, std::string& kept_as) {
  FileStatus original;
  if (int error = find_target(place, original)) return {error};
  for (unsigned number = 1;; ++number) {
    if (int error = first_free_backup(place, number)) return {error};
    std::string backup = numbered_backup(place.name, number);
    kept_as = folder_part(place.path) + backup;
    // A second name for the old file costs nothing and keeps all it has; a copy is the way where links are
    // not allowed, with the bits of the original, so that it is readable by no one more.
    int error = file_system().link_in(place.folder, place.name, backup);
    if (error == 0) return {0, file_system().sync_folder_in(place.folder)};
    if (error == EEXIST) continue;  // taken since it was looked at
    std::string content;
    if ((error = read_whole(place, content))) return {error};
    Place copy = place;
    copy.name = backup;
    Replaced copied = write_file(copy, {}, content.data(), content.size(), original.mode, false);
    if (no_exclusive_rename(copied.error)) copied = write_in_place(copy, content, original.mode);
    if (copied.error != EEXIST) return copied;
  }
}

namespace {

// True when the file `name` beside the place holds `expected` (both read up to `limit` and one byte
// beyond); `unread` when it was not read, as one with nothing to compare it with (nullptr) is not.
bool holds(const Place& place, const std::string& name, const std::string* expected, size_t limit,
           bool& unread) {
  Place file = place;
  file.name = name;
  std::string content;
  unread = !expected || read_whole(file, content, limit) != 0;
  if (content.size() > limit) content.resize(limit + 1);
  return !unread && content == *expected;
}

// Keeps the file `aside`, which had the place's name until a moment ago, under the first free backup name:
// the name it has in the end, as the user finds it (its temporary one where it cannot be renamed).
std::string keep_aside(const Place& place, const std::string& aside) {
  for (unsigned number = 1; first_free_backup(place, number) == 0; ++number) {
    std::string backup = numbered_backup(place.name, number);
    int error = file_system().rename_in(place.folder, aside, backup, false);
    if (error == 0) return folder_part(place.path) + backup;
    if (error != EEXIST) break;  // taken since it was looked at: the next one
  }
  return folder_part(place.path) + aside;
}

// Where no exchange can be had: the file at the place is read once more, and kept as a backup unless it
// is the one expected (a file that cannot be read, by a second name only).
int keep_if_changed(const Place& place, const std::string* expected, size_t limit, Checked& checked) {
  if (holds(place, place.name, expected, limit, checked.unread)) return 0;
  FileStatus status;
  if (int error = status_of(place, status)) return error;
  if (status.kind == FileStatus::missing) {
    checked.unread = false;  // nothing stands there to keep
    return 0;
  }
  int error = keep_backup(place, checked.kept_as).error;
  checked.keep_failed = error != 0;
  return error;
}

}  // namespace

Checked replace_checked(const Place& place, const char* data, size_t size, const std::string* expected,
                        size_t limit, bool (*stopping)(), const FileStatus* known) {
  FileSystem& fs = file_system();
  FileStatus old;
  Checked checked;
  if ((checked.error = find_target(place, old, known))) return checked;
  std::string temp;
  if ((checked.error = write_temp(place, temp, old, data, size, 07777, 0))) {
    if (!temp.empty()) fs.remove_in(place.folder, temp);
    return checked;
  }
  int& error = checked.error;
  if (stopping && stopping()) {
    fs.remove_in(place.folder, temp);
    error = kStopped;
    return checked;
  }
  for (unsigned tries = 0;; ++tries) {
    std::string aside;
    if ((error = temporary_name(place.name, aside))) break;
    error = fs.replace_in(place.folder, temp, place.name, aside);
    if (error == EEXIST && tries < kTempAttempts) continue;  // the name for the old file was taken
    if (error == 0) {
      checked.exchanged = true;
      if (holds(place, aside, expected, limit, checked.unread))
        fs.remove_in(place.folder, aside);
      else
        checked.kept_as = keep_aside(place, aside);
      break;
    }
    if (error == ENOENT) {  // none has the name: the new file takes it, unless another program's does first
      error = fs.rename_in(place.folder, temp, place.name, false);
      if (error == EEXIST && tries < kTempAttempts) continue;
    } else if (error == EINVAL || error == ENOSYS) {
      error = keep_if_changed(place, expected, limit, checked);
      if (!error) error = fs.rename_in(place.folder, temp, place.name, true);
    }
    break;
  }
  if (error) {
    fs.remove_in(place.folder, temp);  // the program's own, made by this save
    return checked;
  }
  checked.folder_error = fs.sync_folder_in(place.folder);
  return checked;
}

int own_backups(const Place& place, const FileStatus& file, int& count) {
  count = 0;
  std::vector<std::string> names;
  if (int error = place.error ? place.error : file_system().names_in(place.folder, names)) return error;
  for (const std::string& entry : names) {
    FileStatus status;
    if (!is_backup_name(entry, place.name) || file_system().status_in(place.folder, entry, status) != 0)
      continue;
    count += status.kind == FileStatus::regular && status.same_file_as(file);
  }
  return 0;
}
