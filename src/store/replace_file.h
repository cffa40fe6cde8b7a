// Replacing a file whole or not at all: a temporary file beside it, synced, renamed over it. Only a regular
// file (or a name that leads to none yet) is ever replaced, and its owner and rights go to the new one.
// Every file is known by a folder held open since it was settled and its name there, so that a link or a
// rename made later never decides where the program writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/file_system.h"

// Errors of the store's own, beside the system's errno values.
constexpr int kNotRegularFile = -1;   // the name leads to a device, a FIFO, a socket, a folder or a link
constexpr int kSameAsStoreFile = -2;  // the snapshot's name leads to the store file itself
constexpr int kOtherNames = -3;       // the file has names in other places, which a save would split off
constexpr int kFolderGone = -4;       // the held folder was removed, or moved to another file system
constexpr int kMediumGone = -5;       // the medium of the held folder is gone (a stick pulled out)
constexpr int kRegisterBackup = -6;   // the snapshot's name leads to one of the register's backups
constexpr int kStopped = -7;          // the caller asked to stop before the new file replaced the old
constexpr int kNamesTaken = -11;      // every fresh temporary name tried was taken: another hand makes them
constexpr int kForeignLink = -12;     // a link of another user's, which the program does not follow

struct Replaced {
  int error = 0;         // the step that failed before the file was replaced; the old file is untouched
  int folder_error = 0;  // the file was replaced, but its folder could not be synced
  explicit operator bool() const { return error == 0; }
};

// A file by its place: the folder that holds it, held open, and its name there.
struct Place {
  FileSystem::Handle folder = 0;
  int error = 0;     // the folder could not be opened: every call on the place fails with it
  std::string name;  // in the folder, no link followed
  std::string path;  // where the name that was settled led, as the user may find it ("data/real.txt")
  FileStatus found;  // the status of what it led to, when it was settled
};

// The status of the place's own name, no link followed; the place's error when its folder is not held.
int status_of(const Place& place, FileStatus& status);

// Where `name` leads once its symbolic links are followed, and the status of what is there (itself a link
// when one cannot be read, or too many follow each other). Returns 0 or the error of a status.
int follow_links(const std::string& name, std::string& target, FileStatus& status);

// A fresh name for a temporary file beside `name`: a part of 64 random bits that nobody can guess, so that
// no other hand makes it ahead. A crash leaves it behind as a dot file that nothing reads as a register.
int temporary_name(const std::string& name, std::string& temp);

// The place that `name` leads to now, its links followed, with its folder opened and held.
Place settle(const std::string& name);
// Lets go of the place's folder.
void release(Place& place);

// Reads the regular file at `place` whole into `content`, or, beyond `limit` bytes, at least one byte more:
// ENOENT when there is none, kNotRegularFile when it is no regular file, ELOOP when it is a link. `opened`,
// when given, gets the status of the file as it was opened.
int read_whole(const Place& place, std::string& content, size_t limit = SIZE_MAX,
               FileStatus* opened = nullptr);

// The owner, group and bits within which every file that the program writes stays: those of the store file
// as the start found it, whatever stands at a name by the time of a write (another user of a shared folder
// may have put a file of wider bits, or of his own, in its place). Unknown: the new file's own.
struct FoundBits {
  bool known = false;
  uint32_t mode = 07777, owner = 0, group = 0;
};
void keep_found_bits(const FoundBits& bits);
const FoundBits& found_bits();
// The bits found at start; when the start found no store file, the default bits (asked of the system the
// first time they are needed, not at the start).
uint32_t bits_within();

// Replaces the file at `place` with `size` bytes of `data`. An existing file keeps its permission bits
// (within `most_mode`, and `least_mode` besides), owner and group where the system allows it, and is
// replaced only when the program could write it; a new one gets the default bits within `most_mode`, and
// `least_mode`. The old file stays whole unless the new one is complete, and no temporary is left.
Replaced replace_file(const Place& place, const char* data, size_t size, uint32_t most_mode,
                      uint32_t least_mode);

// True when `entry` is one of the backup names of `name`: "NAME.bak" or "NAME.bak.N".
bool is_backup_name(const std::string& entry, const std::string& name);

// What replace_checked found in the file's place at the moment it put the new file there.
struct Checked : Replaced {
  std::string kept_as;       // the file that had the name was not the one expected: kept there as a backup
  bool unread = false;       // ... without being compared, since it could not be read
  bool keep_failed = false;  // ... or it could not be kept there (`error` says why): nothing replaced
  bool exchanged = false;    // the new file took the name by an exchange, and the old one was compared aside
};

// Replaces the file at `place` as replace_file does, and makes sure that the file replaced is `expected`
// (nullptr: a file that could not be read). Where the system exchanges two names in one step, the old file
// is compared once it stands aside: removed when it is the one expected, kept as the next backup
// otherwise. Elsewhere it is read once more just before the rename, and kept first when it differs. A
// name that no file has is taken without replacing what another program puts there meanwhile.
// Files are compared as read_whole reads them up to `limit`, and cut one byte beyond it, as `expected` was.
// `stopping` as for replace_file. `known`, when given, is the status of the file at the place just taken.
Checked replace_checked(const Place& place, const char* data, size_t size, const std::string* expected,
                        size_t limit, bool (*stopping)() = nullptr, const FileStatus* known = nullptr);

// The name under which keep_backup would keep the file at `place` now: "NAME.bak", then "NAME.bak.2", ...
// without end, beside the file, as the user finds it.
std::string backup_name(const Place& place);

// Keeps the file at `place` as it is now under the first free backup name, with its owner and bits;
// `kept_as` is that name as the user finds it.
Replaced keep_backup(const Place& place, std::string& kept_as);

// How many of the file's names are backups of the program's own beside it (as a crash between a backup
// and the save that needed it leaves one).
int own_backups(const Place& place, const FileStatus& file, int& count);
