// The store file "xsxxk.txt" and the exit snapshot "newstudk.txt": eight lines a record, GBK bytes.
#pragma once

#include <cstddef>
#include <string>

#include "store/replace_file.h"
#include "store/student.h"

constexpr char kStoreFile[] = "xsxxk.txt";
constexpr char kSnapshotFile[] = "newstudk.txt";

// The most of a store file that is read: far more than 40 records of the longest form, even in UTF-16 with
// CR LF and blank lines between the fields. A longer file does not load whole.
constexpr size_t kMostStoreBytes = size_t{1} << 20;

// Stands in for a text field that a record cut short at the end of the file never had, so that the field
// is written back as a word and the fields behind it keep their lines.
constexpr char kMissingWord[] = "-";

struct Load {
  enum Status {
    whole,           // every byte of the file is in the table, or there is no file
    unreadable,      // the file exists but cannot be read (`error` says why); nothing is loaded
    not_regular,     // the name leads to a device, a FIFO, a socket or a folder; nothing is loaded
    misfit,          // a word stands where a number belongs; loading stopped there
    too_many,        // more records than slots; loading stopped when the slots were full
    cut_short,       // the last record ends early; its missing text fields hold kMissingWord
    word_cut,        // a word too long for its field was cut to the field's room
    zero_byte,       // a zero byte, which no field can hold, was replaced by '?'
    not_characters,  // bytes of a UTF-8 or UTF-16 file that are no character were replaced by '?'
    other_names,     // the file has names elsewhere (hard links), which a save would split; nothing is loaded
    too_long,        // the file is longer than kMostStoreBytes; what its start holds is loaded
  } status = whole;
  int count = 0;  // records loaded
  int error = 0;  // errno of an unreadable file
  // The encoding of a file that is not GBK, "UTF-8" or "UTF-16", converted to GBK as it was loaded; null
  // for a GBK file.
  const char* converted_from = nullptr;
  // Every flaw of the loaded part, whatever `status` tells first.
  bool zero_bytes = false, cut_words = false, stray_bytes = false;
  // A number written otherwise than the program writes it (0042, +1001, -0): the first save keeps the file.
  bool other_numbers = false;
  bool usable() const { return status != unreadable && status != not_regular && status != other_names; }
};

// Settles where the store file and the snapshot are: their names' links are followed now, and their
// folders are held, so that every later read, save, backup and temporary file is made there, and a link
// or a rename made later never leads the program elsewhere. The first use of the store does it; the
// start of a run does it before it takes the lock.
void settle_store_files();

// Where the store file's name led at the start ("xsxxk.txt", or through a link "data/real.txt").
const std::string& store_path();

// The folder that holds the store file, held; `error` when it could not be opened.
FileSystem::Handle store_folder(int& error);

// Where the store file and the snapshot were settled (the place's error kForeignLink: the name is a link
// of another user's).
const Place& held_store_place();
const Place& held_snapshot_place();

// Loads the store file into slots 0, 1, ... of `slots`, at most `capacity` of them.
Load load_records(Student* slots, int capacity);

// Loads the store file into the table at start-up.
Load READ();

// At start-up: a snapshot written after the store file and different from what it holds is what the end
// of a run that could not write the store file left, maybe the only copy of its changes; it is kept as a
// backup of its own before it is first replaced.
struct SnapshotKept {
  bool kept = false;  // as `backup`
  int error = 0;      // it could not be kept: the end of the run does not replace it
  std::string backup;
};
SnapshotKept keep_newer_snapshot();

// The listing's look at the store file. A file that is what the program last saved or loaded is not read
// again (the table holds it). One that another program changed becomes the table, `N` included, when it
// loads whole; its bytes are kept as a backup before the program next rewrites it when they are not
// GBK as the program writes it (`backup_due`). One that does not load whole leaves the table as it is and
// is kept as a backup before the next save. After a failed save the table is kept as it is, and only where
// the name leads is looked at; after the file was removed, the name is read each time.
struct Reload {
  enum Outcome {
    same,      // the file is what the program last saved or loaded
    changed,   // another program changed it: the table is now what it holds
    damaged,   // another program changed it, and it does not load whole (`load` says why): the table stays
    removed,   // another program removed it: the table stays, and the next save writes the file again
    unusable,  // it cannot be read now: the table stays
  } outcome = same;
  Load load;  // of a changed or damaged file
  bool backup_due = false;
  bool leads_elsewhere = false;  // the name xsxxk.txt now leads to another file than the program's
  bool link_in_place = false;    // ... and is itself a link in the file's place, which no save replaces
};
Reload reload_table();

// Where the store file will be kept before it is next rewritten, when it has to be.
std::string store_backup_name();

struct Saved : Replaced {
  std::string backup;            // where the old file was kept before the rewrite, if it was
  bool changed_outside = false;  // the old file was not what the program last saved or loaded
  bool backup_failed = false;    // a backup was due and could not be made (`error` says why): no rewrite
  bool other_numbers = false;    // the backup keeps numbers written otherwise than the program writes them
  std::string moved_to;          // the store file's folder was found moved here since the last save
  // Another program's version that stood at the name when the new file took it, kept there as a backup:
  // changed while the save wrote, or (`unread`) a file the program could not read to compare.
  std::string late_backup;
  bool unread = false;
};

// Rewrites the store file from slots 0 to count-1. The old file stays whole unless the new one is complete.
// A file that another program changed since the program last saved or loaded it is kept as a backup
// first, and so is one that the table did not hold whole; so is whatever another program puts there
// while the save writes, and a file the program cannot read. One outside version is kept once, however
// many tries a failed save gets. `stopping`, when given, is asked just before the new file replaces the
// old, as replace_file asks it.
Saved SAVE(int count, bool (*stopping)() = nullptr);

// Writes the table to the snapshot file, the same way, readable by no one more than the store file; never
// over the store file itself.
Replaced WRITE();

// False once a save has failed or the listing found the file removed, until a save succeeds: the table
// then holds what the file does not.
bool store_in_sync();

// Where the folder that holds the store file is now. A folder whose medium is gone is settled again from
// the name at the start by the next save (or listing), and the program goes on there when the store file
// stands there again.
struct Whereabouts {
  enum State {
    here,         // where it was settled (or where it could not be told)
    moved,        // renamed or moved: `path` is where it is now
    no_path,      // removed, or moved to another file system: `path` is where it was
    unreachable,  // its medium is gone: `path` is where it was
  } state = here;
  std::string path;
};
// `held`, when given, is the status of the held file just taken, which is then not asked again.
Whereabouts store_whereabouts(const FileStatus* held = nullptr);

// Writes the table, in the store file's form, as a new file of `folder` (a path that ends in its
// separator) readable by the user alone, named
// for what it is and when it was made: the copy that keeps the records when neither the store file nor
// the snapshot could be written. `written_as` is its path.
Replaced write_rescue_copy(const std::string& folder, std::string& written_as);

// The folder where a rescue copy goes: one that exists and belongs to the user (the home folder; the
// profile folder on Windows), ending in its separator. Empty when there is none.
std::string rescue_folder();
