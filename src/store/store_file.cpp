#include "store/store_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

struct FileSource : Source {
  FileSystem::Handle file = 0;
  int error = 0;      // a read failed, as opposed to the file ending
  std::string* seen;  // every byte read, in order
  bool started = false, ended = false;
  bool utf8 = false;
  std::string pending;  // read, not yet handed out
  std::string given;    // handed out, in GBK
  char buffer[65536];
};

// Reads what comes next into the buffer and returns how many bytes; 0 at the end or on a failed read.
size_t read_some(FileSource& file) {
  size_t got = 0;
  file.error = file_system().read(file.file, file.buffer, sizeof file.buffer, got);
  file.seen->append(file.buffer, got);
  file.ended = got == 0;
  return got;
}

// The file's start, up to one buffer, decides its encoding: the file of a whole register is far shorter.
void read_start(FileSource& file) {
  while (file.pending.size() < sizeof file.buffer && !file.ended)
    file.pending.append(file.buffer, read_some(file));
  file.utf8 = reads_as_utf8(file.pending, file.ended);
  if (file.utf8) file.pending.erase(0, utf8_bom_length(file.pending));
  file.started = true;
}

bool refill_from_file(Source& source) {
  auto& file = static_cast<FileSource&>(source);
  if (!file.started) read_start(file);
  for (;;) {
    file.given.clear();
    if (file.utf8)
      file.pending.erase(0, utf8_to_gbk(file.pending, file.ended, file.given));
    else
      file.given.swap(file.pending);
    if (!file.given.empty()) {
      file.pos = file.given.data();
      file.end = file.pos + file.given.size();
      return true;
    }
    if (file.ended) return false;
    file.pending.append(file.buffer, read_some(file));
  }
}

struct Flaws {
  bool word_cut = false, zero_byte = false;
};

// Scans one record into r. Returns how many fields were converted and sets `stop` to why scanning ended
// early (the end of the file or a misfit); a field that was not converted is zero or kMissingWord.
int scan_record(Source& in, Student& r, Scan& stop, Flaws& flaws) {
  int converted = 0;
  stop = Scan::ok;
  for (const Field& field : kFields) {
    if (stop == Scan::ok) {
      Altered altered;
      stop = field.is_number() ? scan_int(in, field.number(r))
                               : scan_word(in, field.text(r), field.room, &altered);
      flaws.word_cut |= altered.cut;
      flaws.zero_byte |= altered.zero;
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

Load load_into(Student* slots, int capacity, std::string& bytes) {
  Load load;
  bytes.clear();
  FileSource file;
  file.refill = refill_from_file;
  file.seen = &bytes;
  FileStatus status;
  if (int error = file_system().open_to_read(kStoreFile, file.file, status)) {
    if (error != ENOENT) load = {Load::unreadable, 0, error};
    return load;
  }
  if (status.kind != FileStatus::regular) {
    file_system().close(file.file);
    return {Load::not_regular};
  }
  Flaws flaws;
  for (;;) {
    if (load.count == capacity) {
      if (skip_space(file)) load.status = Load::too_many;
      break;
    }
    Scan stop;
    Student record;
    int converted = scan_record(file, record, stop, flaws);
    if (converted > 0) slots[load.count++] = record;  // a slot that gets no record keeps what it holds
    if (stop == Scan::ok) continue;
    if (stop == Scan::no_match) load.status = Load::misfit;
    if (stop == Scan::end && converted > 0) load.status = Load::cut_short;
    break;
  }
  if (file.error) load = {Load::unreadable, load.count, file.error};
  load.utf8 = file.utf8;
  if (load.status == Load::whole && flaws.zero_byte) load.status = Load::zero_byte;
  if (load.status == Load::whole && flaws.word_cut) load.status = Load::word_cut;
  file_system().close(file.file);
  return load;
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
  std::string real;
  FileStatus status;
  bool found = follow_links(kStoreFile, real, status) == 0;
  return found && status.kind == FileStatus::regular ? status.mode : 07777;
}

bool same_file(const std::string& a, const std::string& b) {
  if (resolve_links(a) == resolve_links(b)) return true;
  FileStatus first, second;
  return file_system().status(a, first, true) == 0 && file_system().status(b, second, true) == 0 &&
         first.kind != FileStatus::missing && first.device == second.device && first.inode == second.inode;
}

}  // namespace

Load load_records(Student* slots, int capacity) {
  std::string bytes;
  return load_into(slots, capacity, bytes);
}

Load READ() {
  Load load = load_into(s, STORE_CAPACITY, on_disk);
  N = load.count;
  backup_due = load.status != Load::whole || load.utf8;  // the first save writes GBK
  return load;
}

Reload reload_table() {
  static std::string bytes;
  Reload reload{load_into(s, STORE_CAPACITY, bytes)};
  if (reload.load.usable() && (bytes != on_disk || reload.load.status != Load::whole)) {
    reload.changed_outside = !backup_due;  // told once, until the backup is made
    backup_due = true;
  }
  return reload;
}

std::string store_backup_name() { return backup_name(kStoreFile); }

Saved SAVE(int count) {
  if (backup_due) {
    if (Saved kept = keep_backup(kStoreFile); !kept) {
      in_sync = false;
      return kept;
    }
    backup_due = false;
  }
  const std::string& text = file_text(count);
  Saved saved = replace_file(kStoreFile, text.data(), text.size());
  in_sync = bool(saved);
  if (saved) on_disk = text;
  return saved;
}

Saved WRITE() {
  if (same_file(kSnapshotFile, kStoreFile)) return {kSameAsStoreFile};
  const std::string& text = file_text(N);
  return replace_file(kSnapshotFile, text.data(), text.size(), store_mode());
}

bool store_in_sync() { return in_sync; }
