#include "store/single_instance.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "store/file_system.h"
#include "store/replace_file.h"
#include "store/store_file.h"

namespace {

constexpr char kHead[] = "qingtong lock\n";
constexpr size_t kMostContent = 4096;  // far above what a holder's lines take
constexpr int kTries = 5;              // each lost only to another program's start in the same moment

// The lock file this process holds, and its content.
struct OwnLock {
  bool held = false;
  FileSystem::Handle folder = 0, file = 0;
  std::string content;
} own;

std::string content_of(const Holder& holder) {
  return std::string(kHead) + "user " + holder.user + "\ncomputer " + holder.computer + "\nprocess " +
         holder.process + "\nsince " + holder.since + "\n";
}

// The holder that `content` names; empty when it names none (an empty file, a file half written).
Holder holder_in(std::string_view content) {
  Holder holder;
  if (!content.starts_with(kHead)) return holder;
  content.remove_prefix(sizeof kHead - 1);
  while (!content.empty()) {
    size_t end = content.find('\n');
    if (end == std::string_view::npos) return {};  // cut short
    std::string_view line = content.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    content.remove_prefix(end + 1);
    size_t space = line.find(' ');
    std::string_view key = line.substr(0, space);
    std::string value(space == std::string_view::npos ? "" : line.substr(space + 1));
    if (key == "user") holder.user = value;
    if (key == "computer") holder.computer = value;
    if (key == "process") holder.process = value;
    if (key == "since") holder.since = value;
  }
  return holder;
}

bool same_computer(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

int read_content(FileSystem::Handle file, std::string& content) {
  content.clear();
  char chunk[1024];
  size_t got = 0;
  int error;
  while (!(error = file_system().read(file, chunk, sizeof chunk, got)) && got > 0 &&
         content.size() < kMostContent)
    content.append(chunk, got);
  return error;
}

// The content that stands at the lock file's name now; an error when nothing can be read there.
int content_at_name(FileSystem::Handle folder, std::string& content) {
  FileSystem::Handle file;
  FileStatus status;
  if (int error = file_system().open_lock_in(folder, kLockFile, file, status)) return error;
  int error = status.kind == FileStatus::regular ? read_content(file, content) : kNotRegularFile;
  file_system().close(file);
  return error;
}

// The system's lock, where the file system has one: a network file system may have none.
int system_lock(FileSystem::Handle file) {
  int error = file_system().lock_file(file);
  return error == ENOLCK || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL ? 0 : error;
}

bool links_refused(int error) {
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK || error == EXDEV ||
         error == EINVAL;
}

// Writes this program's lock file under a temporary name and locks it, then gives it the lock's name
// without replacing anything (a rename that does not replace, or a link); where neither is had, creates
// the lock's name exclusively and writes it there, synced. Its bits are at most `mode` (the umask may take
// more). EEXIST when another lock file has the name.
int create_own(FileSystem::Handle folder, uint32_t mode) {
  FileSystem& fs = file_system();
  std::string temp;
  FileSystem::Handle file;
  int error = EEXIST;
  for (int tries = 0; tries < 100 && error == EEXIST; ++tries)
    if (!(error = temporary_name(kLockFile, temp))) error = fs.create_lock_in(folder, temp, mode, file);
  if (error) return error == EEXIST ? kNamesTaken : error;
  if (!(error = fs.write(file, own.content.data(), own.content.size()))) error = system_lock(file);
  if (!error) error = fs.rename_in(folder, temp, kLockFile, false);
  if (error) {
    fs.close(file);
    fs.remove_in(folder, temp);
    if (!links_refused(error)) return error;
    if ((error = fs.create_lock_in(folder, kLockFile, mode, file))) return error;
    if (!(error = system_lock(file)) && !(error = fs.write(file, own.content.data(), own.content.size())))
      error = fs.sync(file);
    // Another start in the same moment may have taken over the name while it was empty.
    std::string there;
    if (!error && content_at_name(folder, there) == 0 && there != own.content) error = EEXIST;
    if (error) {
      fs.close(file);
      if (error != EEXIST) fs.remove_in(folder, kLockFile);
      return error;
    }
  }
  own.held = true;
  own.folder = folder;
  own.file = file;
  return 0;
}

enum class Verdict { stale, taken, elsewhere };

// What the lock file `content` (which no system lock of this computer holds, unless `locked_here`) says.
Verdict judge(const Holder& holder, bool locked_here, bool network, bool unlock) {
  if (locked_here) return Verdict::taken;
  if (holder.empty()) return network && !unlock ? Verdict::elsewhere : Verdict::stale;
  if (!same_computer(holder.computer, this_program().computer))
    return unlock ? Verdict::stale : Verdict::elsewhere;
  switch (still_running(holder)) {
    case Running::yes: return Verdict::taken;
    case Running::no: return Verdict::stale;
    default: return network && !unlock ? Verdict::elsewhere : Verdict::stale;
  }
}

// One try at the lock: 0 when held (or when this program may not write the folder, where it can harm
// nothing), EEXIST to try again, else the error; a refusal is told in `lock`.
int try_lock(FileSystem::Handle folder, uint32_t mode, bool network, bool unlock, Lock& lock) {
  FileSystem& fs = file_system();
  int error = create_own(folder, mode);
  bool unwritable = error == EACCES || error == EPERM;
  if (error != EEXIST && !unwritable) return error;
  FileSystem::Handle file;
  FileStatus status;
  if ((error = fs.open_lock_in(folder, kLockFile, file, status))) {
    if (error == ENOENT || unwritable) return unwritable ? 0 : EEXIST;
    if (error == EBUSY) {  // open without sharing, by a program that runs
      lock.status = Lock::taken;
      return 0;
    }
    // Another user's lock file, which this user may not open, cannot be judged, nor ended even with
    // --unlock: its holder may run. The refusal names it and why.
    return error;
  }
  if (status.kind != FileStatus::regular) {
    fs.close(file);
    return status.kind == FileStatus::directory ? EISDIR : kNotRegularFile;
  }
  // Under the system's lock the content is read again, then judged.
  int locked = system_lock(file);
  std::string content;
  int unread = read_content(file, content);
  fs.close(file);
  lock.holder = holder_in(content);
  // This program's own, left where the medium was before it went and came back.
  bool ours = !content.empty() && content == own.content;
  Verdict verdict = ours && locked != EWOULDBLOCK
                        ? Verdict::stale
                        : judge(lock.holder, locked == EWOULDBLOCK, network, unlock);
  if (locked && locked != EWOULDBLOCK) verdict = Verdict::taken;  // it cannot be told: it may be held
  if (unread && verdict == Verdict::stale) verdict = network && !unlock ? Verdict::elsewhere : Verdict::taken;
  if (verdict == Verdict::stale) {
    if (unwritable) return 0;
    std::string there;
    if (content_at_name(folder, there) != 0 || there != content) return EEXIST;  // taken over meanwhile
    return (error = fs.remove_in(folder, kLockFile)) == 0 || error == ENOENT ? EEXIST : error;
  }
  lock.status = verdict == Verdict::taken ? Lock::taken : Lock::elsewhere;
  return 0;
}

// Tries until the lock in `folder` is held or refused (told in `lock`): 0, or why no lock file can be had.
int lock_in(FileSystem::Handle folder, bool network, bool unlock, Lock& lock) {
  for (int tries = 0; tries < kTries; ++tries) {
    int tried = try_lock(folder, (found_bits().mode & 0660) | 0600, network, unlock, lock);
    if (tried == 0) return 0;
    // Where not even the few bytes of a holder fit (a full disk), an empty lock file still holds.
    bool full = tried == ENOSPC || tried == EFBIG;
#ifdef EDQUOT  // a quota, where the system has them
    full |= tried == EDQUOT;
#endif
    if (full && !own.content.empty())
      own.content.clear();
    else if (tried != EEXIST)
      return tried;
  }
  return EEXIST;  // taken over by others time after time
}

}  // namespace

Lock lock_store(bool unlock) {
  unlock_store();  // a lock had before, of a register settled before
  settle_store_files();
  Lock lock;
  for (const Place* place : {&held_store_place(), &held_snapshot_place()})
    if (place->error == kForeignLink) {
      lock.status = Lock::foreign_link;
      lock.name = place == &held_store_place() ? kStoreFile : kSnapshotFile;
      return lock;
    }
  int error = 0;
  FileSystem& fs = file_system();
  FileSystem::Handle folder = store_folder(error);
  if (error) {
    lock.status = Lock::no_folder;
    lock.error = error;
    return lock;
  }
  bool read_only = false, network = false;
  if (!error) error = fs.folder_medium(folder, network, read_only);
  if (!error && read_only) error = EROFS;
  // What the start finds is what every later copy keeps within; the lock file too, none for others.
  const FileStatus& store = held_store_place().found;
  FoundBits found;
  if (!error && store.kind == FileStatus::regular) found = {true, store.mode, store.owner, store.group};
  keep_found_bits(found);
  own.content = content_of(this_program());
  if (!error) error = lock_in(folder, network, unlock, lock);
  if (!error) return lock;
  lock.status = error == EROFS ? Lock::read_only : Lock::impossible;
  lock.error = error;
  return lock;
}

namespace {

// This program's own lock file, found where the medium is back, is held again as it stands: nothing is
// removed or written on a medium that was pulled out (its file table may not have been written whole).
bool hold_own_again(FileSystem::Handle folder) {
  FileSystem& fs = file_system();
  FileSystem::Handle file;
  FileStatus status;
  if (own.content.empty() || fs.open_lock_in(folder, kLockFile, file, status) != 0) return false;
  std::string content;
  if (status.kind != FileStatus::regular || read_content(file, content) != 0 || content != own.content ||
      system_lock(file) != 0) {
    fs.close(file);
    return false;
  }
  own = {true, folder, file, own.content};
  return true;
}

}  // namespace

bool lock_store_again(FileSystem::Handle folder) {
  if (own.held) file_system().close(own.file);  // of the medium that was gone: nothing to remove there
  own.held = false;
  if (hold_own_again(folder)) return true;
  bool network = false, read_only = false;
  Lock lock;
  return file_system().folder_medium(folder, network, read_only) == 0 && !read_only &&
         lock_in(folder, network, false, lock) == 0 && lock.status == Lock::held;
}

void unlock_store() {
  if (!own.held) return;
  std::string there;
  if (content_at_name(own.folder, there) == 0 && there == own.content)
    file_system().remove_in(own.folder, kLockFile);
  file_system().close(own.file);
  own.held = false;
}
