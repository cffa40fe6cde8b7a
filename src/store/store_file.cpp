#include "store/store_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "store/file_system.h"
#include "store/record.h"
#include "store/single_instance.h"
#include "text/codec.h"
#include "text/scan.h"
#include "text/utf8_or_gbk.h"

Student s[STORE_CAPACITY];
int N = 0;

namespace {

bool in_sync = true;
bool removed = false;        // the listing found the file removed: it reads the name again each time
bool backup_due = false;     // the file holds what the table lacks: keep it before it is first rewritten
bool other_numbers = false;  // ... among it numbers written otherwise, which the save that keeps it tells
std::string on_disk;         // the store file's bytes as the program last loaded or saved them

// Where the two files are, settled once, and where the names were settled from.
bool settled = false;
Place store_place, snapshot_place;
std::string start_folder;      // the working folder at the start, as a full path
std::string store_folder_was;  // the store file's folder, when it was settled
std::string moved_told;        // where a save last told that the folder had moved
// The medium of a place's folder is gone: the next look settles the place again.
bool store_gone = false, snapshot_gone = false;
bool snapshot_beside = false;  // the snapshot's folder is the store file's, and goes with it
// The store file's folder exchanged two names at the last save: the old file is compared once it stands
// aside, which covers what a read before the save would find.
bool store_exchanges = false;
bool snapshot_backup_due = false;  // the snapshot holds what no other file does: keep it before replacing it

const Place& store() {
  if (!settled) settle_store_files();
  return store_place;
}

// Reads the store file into `bytes`, up to one byte beyond kMostStoreBytes, and its status into `status`.
// ENOENT when there is none, kNotRegularFile when it is no regular file, ELOOP when a link has taken its
// name.
int read_store(std::string& bytes, FileStatus* status = nullptr) {
  bytes.clear();
  int error = read_whole(store(), bytes, kMostStoreBytes, status);
  if (bytes.size() > kMostStoreBytes) bytes.resize(kMostStoreBytes + 1);  // the same bytes at every read
  return error;
}

// A name as the program found it at the start, wherever the working folder has gone since.
std::string start_name(const char* name) {
  return start_folder.empty() ? std::string(name) : start_folder + kPathSeparators[0] + name;
}

// The place's path up to its name, as it was given: its folder, empty for the working one.
std::string_view given_folder(const Place& place) {
  return std::string_view(place.path).substr(0, place.path.size() - place.name.size());
}

// Where the place's folder was when it was settled, as a full path without a final separator: from its
// name and the working folder, without a call.
std::string settled_folder(const Place& place) {
  std::string folder(given_folder(place));
  bool full =
      !folder.empty() && (folder[0] == '/' || folder[0] == '\\' || (folder.size() > 1 && folder[1] == ':'));
  if (!full && !start_folder.empty()) folder = start_folder + kPathSeparators[0] + folder;
  while (folder.size() > 1 && std::strchr(kPathSeparators, folder.back())) folder.pop_back();
  return folder;
}

bool medium_error(int error) {
#ifdef ESTALE  // a network folder's, where the system has it
  if (error == ESTALE) return true;
#endif
  return error == ENOTCONN || error == ENODEV || error == EIO || error == ENXIO;
}

// The folder's path now; `error` tells why there is none.
std::string folder_now(const Place& place, int& error) {
  std::string path;
  error = place.error ? place.error : file_system().folder_path(place.folder, path);
  return path;
}

// The error that a step on `place` failed with, as the user is to be told it: a folder removed or a medium
// gone are told as such, whatever the step. A medium's own errors are its going; a read or write error is
// where the folder can no longer be found either.
int explained(const Place& place, int error, bool& gone) {
  if (error == 0 || place.error) return error;
  int why = medium_error(error) && error != EIO ? error : 0;
  if (!why) folder_now(place, why);
  if (medium_error(why)) {
    gone = true;
    return kMediumGone;
  }
  return why == ENOENT ? kFolderGone : error;
}

// Settles `place` again from its name at the start, after its folder's medium was gone; true when its
// folder is back and `must_exist`, the file too, is there.
bool settle_again(Place& place, const char* name, bool must_exist) {
  Place fresh = settle(start_name(name));
  FileStatus status;
  if (fresh.error || status_of(fresh, status) != 0 || (must_exist && status.kind == FileStatus::missing)) {
    release(fresh);
    return false;
  }
  if (fresh.name == place.name) fresh.path = place.path;  // named as the user knows it
  release(place);
  place = std::move(fresh);
  return true;
}

// A place whose medium was gone is settled again, where it is back: the store file only where the store
// file stands (a mount point without its stick is no register) and where no other program holds the
// folder; the snapshot where its folder is.
void settle_gone_places() {
  if (store_gone && snapshot_beside) snapshot_gone = true;
  if (store_gone && settle_again(store_place, kStoreFile, true)) {
    store_gone = store_exchanges = false;
    store_folder_was = settled_folder(store_place);
    if (!lock_store_again(store_place.folder)) store_gone = true;  // another program is there
  }
  if (snapshot_gone && !store_gone && settle_again(snapshot_place, kSnapshotFile, false))
    snapshot_gone = false;
}

// 0, or kOtherNames when the store file has a name besides its own and the program's backups beside it:
// a save would split those names off, and a program that reaches it by one is not kept out by the lock.
// `status` is the file's, `taken` when it was just taken (else it is taken here).
int check_names(FileStatus& status, bool taken = false) {
  const Place& place = store();
  if (int error = taken ? 0 : status_of(place, status)) return error;
  if (status.kind != FileStatus::regular || status.links <= 1) return 0;
  int own = 0;
  if (int error = own_backups(place, status, own)) return error;
  return status.links > uint32_t(own) + 1 ? kOtherNames : 0;
}

// How the bytes of a store file are read, settled once for each content: a byte-order mark means UTF-16 or
// UTF-8; otherwise bytes that are all GBK characters are GBK, kept as they are; only bytes that are not
// and are all UTF-8 characters are UTF-8. Bytes that are neither are read as GBK, as they are. Returns the
// encoding of a file that is not GBK, its text then in `utf8` (without the mark); null for GBK.
const char* utf8_of(std::string_view bytes, std::string& utf8) {
  if (Utf16Mark mark = utf16_mark(bytes); mark != Utf16Mark::none) {
    utf16_bytes_to_utf8(bytes.substr(kUtf16BomLength), mark == Utf16Mark::big_endian, utf8);
    return "UTF-16";
  }
  if (utf8_bom_length(bytes) == 0 && (valid_gbk(bytes) || !valid_utf8(bytes))) return nullptr;
  utf8 = bytes.substr(utf8_bom_length(bytes));
  return "UTF-8";
}

// True when `text` is how the program writes `number`.
bool written_as(std::string_view text, int32_t number) {
  char digits[16];
  auto written = std::to_chars(digits, digits + sizeof digits, number);
  return text == std::string_view(digits, size_t(written.ptr - digits));
}

// Scans a number field into `number`; a number whose own text differs from the program's is told in
// `load`.
Scan scan_number(Source& in, int32_t& number, Load& load) {
  skip_space(in);
  const char* start = in.pos;
  Scan stop = scan_int(in, number);
  if (stop == Scan::ok && !written_as(std::string_view(start, size_t(in.pos - start)), number))
    load.other_numbers = true;
  return stop;
}

// Scans one record into r. Returns how many fields were converted and sets `stop` to why scanning ended
// early (the end of the file or a misfit); a field that was not converted is zero or kMissingWord. A word
// cut or a zero byte replaced is told in `load`.
int scan_record(Source& in, Student& r, Scan& stop, Load& load) {
  int converted = 0;
  stop = Scan::ok;
  for (const Field& field : kFields) {
    if (stop == Scan::ok) {
      Altered altered;
      stop = field.is_number() ? scan_number(in, field.number(r), load)
                               : scan_word(in, field.text(r), field.room, &altered);
      load.cut_words |= altered.cut;
      load.zero_bytes |= altered.zero;
      if (stop == Scan::ok) {
        ++converted;
        continue;
      }
    }
    if (field.is_number())
      field.number(r) = 0;
    else
      std::memcpy(field.text(r), kMissingWord, sizeof kMissingWord);
  }
  return converted;
}

// Loads the bytes of a store file into slots 0, 1, ... of `slots`, at most `capacity` of them; of a file
// longer than kMostStoreBytes, what its first kMostStoreBytes hold.
Load parse(std::string_view all, Student* slots, int capacity) {
  Load load;
  std::string_view bytes = all.substr(0, kMostStoreBytes);
  std::string utf8, converted;
  load.converted_from = utf8_of(bytes, utf8);
  if (load.converted_from) {
    // The conversion makes a zero byte '?', as the loading of a GBK file does, and so each byte that is no
    // character (of a file with a byte-order mark): each is told all the same.
    std::vector<size_t> replaced;
    to_gbk(utf8, decode_utf8, true, converted, &replaced);
    size_t zeros = std::count(utf8.begin(), utf8.end(), '\0');
    load.zero_bytes = zeros > 0;
    load.stray_bytes = replaced.size() > zeros;
  }
  std::string_view text = load.converted_from ? std::string_view(converted) : bytes;
  Source in;
  in.pos = text.data();
  in.end = text.data() + text.size();
  for (;;) {
    if (load.count == capacity) {
      if (skip_space(in)) load.status = Load::too_many;
      break;
    }
    Scan stop;
    Student record;
    int converted_fields = scan_record(in, record, stop, load);
    if (converted_fields > 0) slots[load.count++] = record;  // a slot that gets no record keeps what it holds
    if (stop == Scan::ok) continue;
    if (stop == Scan::no_match) load.status = Load::misfit;
    if (stop == Scan::end && converted_fields > 0) load.status = Load::cut_short;
    break;
  }
  if (load.status == Load::whole && load.stray_bytes) load.status = Load::not_characters;
  if (load.status == Load::whole && load.zero_bytes) load.status = Load::zero_byte;
  if (load.status == Load::whole && load.cut_words) load.status = Load::word_cut;
  // A file cut at the cap may seem to end early; one with more records than slots says so first.
  if (all.size() > kMostStoreBytes && load.status != Load::too_many) load.status = Load::too_long;
  return load;
}

// What of a loaded file the first save keeps as a backup before it rewrites it.
void note_backup_due(const Load& load) {
  backup_due =
      load.status != Load::whole || load.converted_from || load.other_numbers;  // the first save writes GBK
  other_numbers = load.other_numbers;
}

Load load_into(Student* slots, int capacity, std::string& bytes) {
  FileStatus status;
  int error = read_store(bytes, &status);
  if (error == ENOENT) return {};
  if (error == kNotRegularFile || error == ELOOP) return {Load::not_regular};
  if (!error) error = check_names(status, true);
  if (error == kOtherNames) return {Load::other_names};
  if (error) return {Load::unreadable, 0, error};
  return parse(bytes, slots, capacity);
}

// The records of slots 0 to count-1 in the file's form.
const std::string& file_text(int count) {
  static std::string text = [] {
    std::string buffer;
    buffer.reserve(STORE_CAPACITY * longest_record());
    return buffer;
  }();
  text.clear();
  char number[16];
  for (int i = 0; i < count; ++i) {
    for (const Field& field : kFields) {
      if (field.is_number()) {
        int n = std::snprintf(number, sizeof number, "%ld", long{field.number(s[i])});
        text.append(number, n > 0 ? size_t(n) : 0);
      } else {
        text.append(field.text(s[i]), strnlen(field.text(s[i]), field.room));
      }
      text += kLineEnd;
    }
  }
  return text;
}

// The bits that no copy of the register may go beyond: those of the store file as the start found it,
// when there was one.
uint32_t store_mode() { return found_bits().known ? found_bits().mode : 07777; }

// The snapshot's bits: its read bits those of the store file, its owner's write bit always, the rest
// within the store file's bits. `least` is what the new file has whatever the old one had.
uint32_t snapshot_mode(uint32_t& least) {
  uint32_t most = store_mode();
  least = (most == 07777 ? 0 : most & 0444) | 0200;
  return most;
}

// True when a link leads the snapshot's name to a backup of the register's, which is never written over.
bool snapshot_is_a_backup() {
  for (const std::string& own : {store_place.name, std::string(kStoreFile), std::string(kSnapshotFile)})
    if (is_backup_name(snapshot_place.name, own)) return true;
  return false;
}

bool same_file(const Place& a, const Place& b) {
  if (a.path == b.path) return true;
  FileStatus first, second;
  return status_of(a, first) == 0 && status_of(b, second) == 0 && first.kind != FileStatus::missing &&
         first.same_file_as(second);
}

// True when the store file's name, followed as at the start, no longer leads to the file the program
// holds: a link swapped in (`in_place` when it took the held file's own name), or the folder a link led to
// moved. `held_now`, when given, is the held file's status just taken.
bool name_leads_elsewhere(bool& in_place, const FileStatus* held_now = nullptr) {
  FileStatus now, held;
  if (held_now) held = *held_now;
  if (store().error || file_system().status(start_name(kStoreFile), now, true) != 0 ||
      (!held_now && status_of(store(), held) != 0))
    return false;
  if (held.kind == FileStatus::symbolic_link) return in_place = true;
  if (now.kind == FileStatus::missing && held.kind == FileStatus::missing) return false;
  return !now.same_file_as(held);
}

}  // namespace

Load load_records(Student* slots, int capacity) {
  std::string bytes;
  return load_into(slots, capacity, bytes);
}

void settle_store_files() {
  if (settled) {
    release(store_place);
    release(snapshot_place);
  }
  store_place = settle(kStoreFile);
  snapshot_place = settle(kSnapshotFile);
  settled = true;
  store_exchanges = false;
  if (file_system().working_folder(start_folder) != 0) start_folder.clear();
  store_folder_was = settled_folder(store_place);
  snapshot_beside = given_folder(store_place) == given_folder(snapshot_place);
}

const std::string& store_path() { return store().path; }

const Place& held_store_place() { return store(); }

const Place& held_snapshot_place() {
  store();  // settles the snapshot's place too
  return snapshot_place;
}

FileSystem::Handle store_folder(int& error) {
  error = store().error;
  return store().folder;
}

Load READ() {
  Load load = load_into(s, STORE_CAPACITY, on_disk);
  N = load.count;
  note_backup_due(load);
  return load;
}

SnapshotKept keep_newer_snapshot() {
  store();  // settles the snapshot's place too
  SnapshotKept kept;
  FileStatus snapshot, register_file;
  if (status_of(snapshot_place, snapshot) != 0 || snapshot.kind != FileStatus::regular ||
      status_of(store_place, register_file) != 0 || snapshot_place.path == store_place.path ||
      snapshot.same_file_as(register_file) || snapshot_is_a_backup())
    return kept;
  // A run killed midway leaves an older snapshot, which holds nothing the store file lacks.
  if (register_file.kind == FileStatus::regular && snapshot.modified < register_file.modified) return kept;
  std::string bytes;
  if (read_whole(snapshot_place, bytes, kMostStoreBytes) == 0 && (bytes == on_disk || bytes == file_text(N)))
    return kept;  // the end of a run that saved the table, or one that never changed it
  Replaced backup = keep_backup(snapshot_place, kept.backup);
  kept.kept = bool(backup);
  kept.error = backup.error;
  snapshot_backup_due = !backup;
  return kept;
}

Reload reload_table() {
  static std::string bytes;
  static Student table[STORE_CAPACITY];
  Reload reload;
  settle_gone_places();
  // After a failed save the file lacks what was typed: the table stays.
  bool reads = in_sync || removed;
  FileStatus held;
  int error = reads ? read_store(bytes, &held) : 0;
  reload.leads_elsewhere = name_leads_elsewhere(reload.link_in_place, reads && error == 0 ? &held : nullptr);
  if (!reads) return reload;
  if (error == ENOENT) {
    reload.outcome = on_disk.empty() ? Reload::same : Reload::removed;
    if (reload.outcome == Reload::removed) {
      in_sync = false;  // the end of the run writes it again
      removed = true;
    }
    on_disk.clear();
    backup_due = other_numbers = false;  // nothing is left to keep
    return reload;
  }
  if (error) {
    explained(store_place, error, store_gone);
    reload.outcome = Reload::unusable;
    return reload;
  }
  // The program's own bytes are never read again: a guess of their encoding could change them.
  if (bytes == on_disk) return reload;
  reload.load = parse(bytes, table, STORE_CAPACITY);
  if (reload.load.status != Load::whole) {
    // The records the table holds were the register until the damage: they stay, and the next save keeps
    // the damaged file first, as a file changed from outside.
    reload.outcome = Reload::damaged;
    return reload;
  }
  reload.outcome = Reload::changed;
  std::copy(table, table + reload.load.count, s);
  N = reload.load.count;
  on_disk.swap(bytes);
  in_sync = true;  // the table is what the file holds
  removed = false;
  note_backup_due(reload.load);
  reload.backup_due = backup_due;
  return reload;
}

std::string store_backup_name() { return backup_name(store()); }

Saved SAVE(int count, bool (*stopping)()) {
  Saved saved;
  settle_gone_places();
  // Where the folder exchanges names, the file is read first only when a backup is due anyway, or a
  // failed save left it unlike the table.
  bool read_first = !store_exchanges || backup_due || !in_sync;
  static std::string now;
  int error = read_first ? read_store(now) : 0;
  if (int why = explained(store_place, error == ENOENT || medium_error(error) ? error : 0, store_gone);
      why == kFolderGone || why == kMediumGone) {
    saved.error = why;
    in_sync = false;
    return saved;
  }
  // A name gained since the start is refused, and so is a file whose names cannot be told.
  FileStatus held;
  if (int names = error == 0 ? check_names(held) : 0) {
    saved.error = explained(store_place, names, store_gone);
    in_sync = false;
    return saved;
  }
  // Whether the folder moved is asked before the new file changes what the name holds.
  bool found = error == 0 && held.kind == FileStatus::regular;
  Whereabouts where = found ? store_whereabouts(&held) : Whereabouts{};
  saved.changed_outside = read_first && error == 0 && now != on_disk;
  if (saved.changed_outside) backup_due = true;
  if (backup_due && error != ENOENT) {  // a file that another program removed leaves nothing to keep
    if (Replaced kept = keep_backup(store(), saved.backup); !kept) {
      if (saved.backup.empty()) saved.backup = store_backup_name();  // failed before a name was tried
      saved.error = explained(store_place, kept.error, store_gone);
      saved.backup_failed = true;
      in_sync = false;
      return saved;
    }
    saved.other_numbers = other_numbers;
  }
  if (saved.changed_outside) on_disk = now;  // kept: a later try of a save that fails keeps it no more
  backup_due = other_numbers = false;
  const std::string& text = file_text(count);
  // What the new file replaces is what was just read; a file that could not be read is kept unread.
  static const std::string none;
  const std::string* expected = !read_first       ? &on_disk
                                : error == 0      ? &now
                                : error == ENOENT ? &none
                                                  : nullptr;
  Checked checked = replace_checked(store(), text.data(), text.size(), expected, kMostStoreBytes, stopping,
                                    found ? &held : nullptr);
  static_cast<Replaced&>(saved) = checked;
  store_exchanges = checked.exchanged;
  if (checked.keep_failed) {
    saved.backup = checked.kept_as;
    saved.backup_failed = true;
  } else if (!read_first && !checked.kept_as.empty() && !checked.unread) {
    saved.backup = checked.kept_as;  // what another program wrote since the program last looked
    saved.changed_outside = true;
  } else {
    saved.late_backup = checked.kept_as;
    saved.unread = checked.unread;
  }
  saved.error = explained(store_place, saved.error, store_gone);
  in_sync = bool(saved);
  if (!saved) return saved;
  on_disk = text;
  removed = false;
  if (!found) where = store_whereabouts();
  if (where.state == Whereabouts::moved && where.path != moved_told) {
    saved.moved_to = where.path;
    moved_told = where.path;  // told once
  }
  return saved;
}

Replaced WRITE() {
  store();  // settles the snapshot's place too
  settle_gone_places();
  if (same_file(snapshot_place, store_place)) return {kSameAsStoreFile};
  if (snapshot_is_a_backup()) return {kRegisterBackup};
  if (snapshot_backup_due) {
    std::string kept_as;
    if (Replaced kept = keep_backup(snapshot_place, kept_as); !kept && kept.error != ENOENT)
      return {explained(snapshot_place, kept.error, snapshot_gone)};
    snapshot_backup_due = false;
  }
  const std::string& text = file_text(N);
  uint32_t least = 0;
  uint32_t most = snapshot_mode(least);
  Replaced written = replace_file(snapshot_place, text.data(), text.size(), most, least);
  written.error = explained(snapshot_place, written.error, snapshot_gone);
  return written;
}

bool store_in_sync() { return in_sync; }

Whereabouts store_whereabouts(const FileStatus* held_now) {
  if (store_gone) return {Whereabouts::unreachable, store_folder_was};
  // The name at the start that still leads to the held file needs no further look.
  FileStatus now_named, held;
  if (held_now) held = *held_now;
  if (!store().error && file_system().status(start_name(kStoreFile), now_named, true) == 0 &&
      (held_now || status_of(store(), held) == 0) && held.kind == FileStatus::regular &&
      now_named.same_file_as(held))
    return {Whereabouts::here, store_folder_was};
  int error = 0;
  std::string now = folder_now(store(), error);
  if (error == 0)
    return {store_folder_was.empty() || now == store_folder_was ? Whereabouts::here : Whereabouts::moved,
            now};
  if (medium_error(error)) return {Whereabouts::unreachable, store_folder_was};
  if (error == ENOENT) return {Whereabouts::no_path, store_folder_was};
  return {Whereabouts::here, store_folder_was};
}

Replaced write_rescue_copy(const std::string& folder, std::string& written_as) {
  FileSystem& fs = file_system();
  FileSystem::Handle held, file;
  if (int error = fs.open_folder(folder, held)) return {error};
  char made[32];
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  std::strftime(made, sizeof made, "%Y-%m-%d-%H%M%S", &local);
  // Created where no file has the name: a second rescue in the same second takes the next number.
  int error = EEXIST;
  std::string name;
  for (int attempt = 1; attempt <= 100 && error == EEXIST; ++attempt) {
    name = std::string("xsxxk-rescue-") + made + (attempt > 1 ? "-" + std::to_string(attempt) : "") + ".txt";
    error = fs.create_in(held, name, file);
  }
  if (!error) {
    const std::string& text = file_text(N);
    error = fs.write(file, text.data(), text.size());
    if (!error) error = fs.sync(file);
    if (int closed = fs.close(file); !error) error = closed;
    if (error) fs.remove_in(held, name);
  }
  Replaced written{error, error ? 0 : fs.sync_folder_in(held)};
  fs.close_folder(held);
  written_as = folder + name;
  return written;
}
