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

// The lock file this process holds, which file it is, and its content.
struct OwnLock {
  bool held = false, network = false;
  FileSystem::Handle folder = 0, file = 0;
  FileStatus status;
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

// Whether the lock file's name still leads to the file `status`, which this program holds by the system's
// lock: the same file by the system's account and, given `content` (on a network folder, whose mount may
// take a new file of that name for the old one), the same content where it can be read (Windows keeps the
// locked byte from every other handle).
bool still_named(FileSystem::Handle folder, const FileStatus& status, const std::string* content) {
  FileStatus named;
  if (file_system().status_in(folder, kLockFile, named) != 0 || !named.same_file_as(status)) return false;
  std::string there;
  int error = content ? content_at_name(folder, there) : 0;
  return !content || error == EBUSY || (error == 0 && there == *content);
}

// The system's lock, where the file system has one: a network file system may have none.
int system_lock(FileSystem::Handle file) {
  int error = file_system().lock_file(file);
  return error == ENOLCK || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL ? 0 : error;
}

// Creates this program's lock file at its name, exclusively, and holds it by the system's lock before
// anything is in it: from then on a program of this computer finds it held, and one elsewhere, which may
// see it empty or cut short for a while, counts that as held too. The holder's lines go in where they are
// known already (the medium came back mid-run), synced on a network folder for the other computers to
// see. Its bits are at most `mode` (the umask may take more). EEXIST when another lock file has the name,
// or when another start, judging this one while it was empty and not yet held, holds it or has removed it.
int create_own(FileSystem::Handle folder, uint32_t mode, bool network) {
  FileSystem& fs = file_system();
  FileSystem::Handle file;
  FileStatus created;
  if (int error = fs.create_lock_in(folder, kLockFile, mode, file, created)) return error;
  int error = system_lock(file);
  bool ours = error != EWOULDBLOCK && still_named(folder, created, nullptr);
  bool known = !own.content.empty();
  if (ours && !error && known) error = fs.write(file, own.content.data(), own.content.size());
  if (ours && !error && known && network) error = fs.sync(file);
  if (ours && !error) {
    own = {true, network, folder, file, created, own.content};
    return 0;
  }
  if (ours) fs.remove_in(folder, kLockFile);
  fs.close(file);
  return ours ? error : EEXIST;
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
  int error = create_own(folder, mode, network);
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
  lock.holder = holder_in(content);
  // This program's own, left where the medium was before it went and came back.
  bool ours = !content.empty() && content == own.content;
  Verdict verdict = ours && locked != EWOULDBLOCK
                        ? Verdict::stale
                        : judge(lock.holder, locked == EWOULDBLOCK, network, unlock);
  if (locked && locked != EWOULDBLOCK) verdict = Verdict::taken;  // it cannot be told: it may be held
  if (unread && verdict == Verdict::stale) verdict = network && !unlock ? Verdict::elsewhere : Verdict::taken;
  if (verdict != Verdict::stale || unwritable) {
    fs.close(file);
    if (verdict != Verdict::stale) lock.status = verdict == Verdict::taken ? Lock::taken : Lock::elsewhere;
    return 0;
  }
  // A stale one is removed while it is still held here, so that no start takes it over meanwhile, and only
  // while its name still leads to it.
  error = still_named(folder, status, network ? &content : nullptr) ? fs.remove_in(folder, kLockFile) : 0;
  fs.close(file);
  return error == 0 || error == ENOENT ? EEXIST : error;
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
  error = fs.folder_medium(folder, network, read_only);
  if (!error && read_only) error = EROFS;
  // What the start finds is what every later copy keeps within; the lock file too, none for others.
  const FileStatus& store = held_store_place().found;
  FoundBits found;
  if (!error && store.kind == FileStatus::regular) found = {true, store.mode, store.owner, store.group};
  keep_found_bits(found);
  own.content.clear();  // written by name_lock_holder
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
  own = {true, own.network, folder, file, status, own.content};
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

void name_lock_holder() {
  if (!own.held || !own.content.empty()) return;
  std::string content = content_of(this_program());
  if (file_system().write(own.file, content.data(), content.size()) != 0) return;
  own.content = std::move(content);
  if (own.network) file_system().sync(own.file);  // for the other computers to see
}

void unlock_store() {
  if (!own.held) return;
  if (still_named(own.folder, own.status, own.network ? &own.content : nullptr))
    file_system().remove_in(own.folder, kLockFile);
  file_system().close(own.file);
  own.held = false;
}
