#include "store/store_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "store/file_system.h"
#include "store/record.h"
#include "text/codec.h"
#include "text/scan.h"
#include "text/utf8_or_gbk.h"

Student s[STORE_CAPACITY];
int N = 0;

namespace {

bool in_sync = true;
bool backup_due = false;  // the file holds what the table lacks: keep it before it is first rewritten
std::string on_disk;      // the store file's bytes as the program last loaded or saved them

// Where the two files are, settled once.
bool settled = false;
Place store_place, snapshot_place;

const Place& store() {
  if (!settled) settle_store_files();
  return store_place;
}

// Reads the whole store file into `bytes`. ENOENT when there is none, kNotRegularFile when it is no
// regular file, ELOOP when a link has taken its name.
int read_store(std::string& bytes) {
  bytes.clear();
  return read_whole(store(), bytes);
}

// 0, or kOtherNames when the store file has a name besides its own and the program's backups beside it:
// a save would split those names off, and a program that reaches it by one is not kept out by the lock.
int check_names() {
  const Place& place = store();
  FileStatus status;
  if (int error = status_of(place, status)) return error;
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

// Scans one record into r. Returns how many fields were converted and sets `stop` to why scanning ended
// early (the end of the file or a misfit); a field that was not converted is zero or kMissingWord. A word
// cut or a zero byte replaced is told in `load`.
int scan_record(Source& in, Student& r, Scan& stop, Load& load) {
  int converted = 0;
  stop = Scan::ok;
  for (const Field& field : kFields) {
    if (stop == Scan::ok) {
      Altered altered;
      stop = field.is_number() ? scan_int(in, field.number(r))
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

// Loads the bytes of a store file into slots 0, 1, ... of `slots`, at most `capacity` of them.
Load parse(const std::string& bytes, Student* slots, int capacity) {
  Load load;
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
  const std::string& text = load.converted_from ? converted : bytes;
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
  return load;
}

Load load_into(Student* slots, int capacity, std::string& bytes) {
  int error = read_store(bytes);
  if (error == ENOENT) return {};
  if (error == kNotRegularFile || error == ELOOP) return {Load::not_regular};
  if (!error) error = check_names();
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

// The bits that no copy of the register may go beyond: those of the store file, when there is one.
uint32_t store_mode() {
  FileStatus status;
  bool found = status_of(store(), status) == 0;
  return found && status.kind == FileStatus::regular ? status.mode : 07777;
}

bool same_file(const Place& a, const Place& b) {
  if (a.path == b.path) return true;
  FileStatus first, second;
  return status_of(a, first) == 0 && status_of(b, second) == 0 && first.kind != FileStatus::missing &&
         first.device == second.device && first.inode == second.inode;
}

// True when the store file's name, followed as at the start, no longer leads to the file the program
// holds: a link swapped in (`in_place` when it took the held file's own name), or the folder a link led to
// moved.
bool name_leads_elsewhere(bool& in_place) {
  FileStatus now, held;
  if (store().error || file_system().status(kStoreFile, now, true) != 0 || status_of(store(), held) != 0)
    return false;
  if (held.kind == FileStatus::symbolic_link) return in_place = true;
  if (now.kind == FileStatus::missing && held.kind == FileStatus::missing) return false;
  return now.kind != held.kind || now.device != held.device || now.inode != held.inode;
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
}

const std::string& store_path() { return store().path; }

FileSystem::Handle store_folder(int& error) {
  error = store().error;
  return store().folder;
}

Load READ() {
  Load load = load_into(s, STORE_CAPACITY, on_disk);
  N = load.count;
  backup_due = load.status != Load::whole || load.converted_from;  // the first save writes GBK
  return load;
}

Reload reload_table() {
  static std::string bytes;
  Reload reload;
  reload.leads_elsewhere = name_leads_elsewhere(reload.link_in_place);
  if (!in_sync) return reload;  // after a failed save the file lacks what was typed: the table stays
  int error = read_store(bytes);
  if (error == ENOENT) {
    reload.outcome = on_disk.empty() ? Reload::same : Reload::removed;
    if (reload.outcome == Reload::removed) in_sync = false;  // the end of the run writes it again
    on_disk.clear();
    backup_due = false;  // nothing is left to keep
    return reload;
  }
  if (error) {
    reload.outcome = Reload::unusable;
    return reload;
  }
  // The program's own bytes are never read again: a guess of their encoding could change them.
  if (bytes == on_disk) return reload;
  reload.outcome = Reload::changed;
  Load load = parse(bytes, s, STORE_CAPACITY);
  N = load.count;
  on_disk.swap(bytes);
  backup_due = load.status != Load::whole || load.converted_from;
  reload.backup_due = backup_due;
  return reload;
}

std::string store_backup_name() { return backup_name(store()); }

Saved SAVE(int count, bool (*stopping)()) {
  Saved saved;
  // A file that cannot be read now (a mode that shuts out even its owner) is rewritten all the same.
  static std::string now;
  int error = read_store(now);
  // A name gained since the start is refused, and so is a file whose names cannot be told.
  if (int names = error == 0 ? check_names() : 0) {
    saved.error = names;
    in_sync = false;
    return saved;
  }
  saved.changed_outside = error == 0 && now != on_disk;
  if (saved.changed_outside) backup_due = true;
  if (backup_due && error != ENOENT) {  // a file that another program removed leaves nothing to keep
    if (Replaced kept = keep_backup(store(), saved.backup); !kept) {
      if (saved.backup.empty()) saved.backup = store_backup_name();  // failed before a name was tried
      saved.error = kept.error;
      saved.backup_failed = true;
      in_sync = false;
      return saved;
    }
  }
  backup_due = false;
  const std::string& text = file_text(count);
  static_cast<Replaced&>(saved) = replace_file(store(), text.data(), text.size(), 07777, stopping);
  in_sync = bool(saved);
  if (saved) on_disk = text;
  return saved;
}

Replaced WRITE() {
  store();  // settles the snapshot's place too
  if (same_file(snapshot_place, store_place)) return {kSameAsStoreFile};
  const std::string& text = file_text(N);
  return replace_file(snapshot_place, text.data(), text.size(), store_mode());
}

bool store_in_sync() { return in_sync; }
