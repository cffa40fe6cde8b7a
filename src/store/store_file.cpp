#include "store/store_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "store/replace_file.h"
#include "store/scan.h"

Student s[STORE_CAPACITY];
int N = 0;

namespace {

bool in_sync = true;
bool backup_due = false;  // the file holds what the table lacks: keep it before it is first rewritten

struct FileSource : Source {
  int fd = -1;
  bool failed = false;  // a read failed, as opposed to the file ending
  char buffer[65536];
};

bool refill_from_file(Source& source) {
  auto& file = static_cast<FileSource&>(source);
  ssize_t n;
  do n = read(file.fd, file.buffer, sizeof file.buffer);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    file.failed = n < 0;
    return false;
  }
  file.pos = file.buffer;
  file.end = file.buffer + n;
  return true;
}

// The record's fields in the order of the file.
struct Field {
  bool number;
  size_t offset;
  size_t room;
};
constexpr Field kFields[] = {
    {true, offsetof(Student, num), 0},
    {false, offsetof(Student, name), sizeof Student::name},
    {false, offsetof(Student, sex), sizeof Student::sex},
    {true, offsetof(Student, age), 0},
    {false, offsetof(Student, birth), sizeof Student::birth},
    {false, offsetof(Student, addr), sizeof Student::addr},
    {false, offsetof(Student, tel), sizeof Student::tel},
    {false, offsetof(Student, mail), sizeof Student::mail},
};

// Scans one record into r. Returns how many fields were converted and sets `stop` to why scanning ended
// early (the end of the file or a misfit); a field that was not converted is zero or kMissingWord.
int scan_record(Source& in, Student& r, Scan& stop, bool& altered) {
  auto base = reinterpret_cast<char*>(&r);
  int converted = 0;
  stop = Scan::ok;
  for (const Field& field : kFields) {
    char* at = base + field.offset;
    if (stop == Scan::ok) {
      bool cut = false;
      stop =
          field.number ? scan_int(in, *reinterpret_cast<int32_t*>(at)) : scan_word(in, at, field.room, &cut);
      altered |= cut;
      if (stop == Scan::ok) {
        ++converted;
        continue;
      }
    }
    if (field.number)
      *reinterpret_cast<int32_t*>(at) = 0;
    else
      std::memcpy(at, kMissingWord, sizeof kMissingWord);
  }
  return converted;
}

}  // namespace

Load load_records(Student* slots, int capacity) {
  Load load;
  FileSource file;
  file.refill = refill_from_file;
  file.fd = open(kStoreFile, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    if (errno != ENOENT) load.status = Load::unreadable;
    return load;
  }
  bool altered = false;
  for (;;) {
    if (load.count == capacity) {
      if (skip_space(file)) load.status = Load::too_many;
      break;
    }
    Scan stop;
    Student record;
    int converted = scan_record(file, record, stop, altered);
    if (converted > 0) slots[load.count++] = record;  // a slot that gets no record keeps what it holds
    if (stop == Scan::ok) continue;
    if (stop == Scan::no_match) load.status = Load::misfit;
    if (stop == Scan::end && converted > 0) load.status = Load::cut_short;
    break;
  }
  if (file.failed) load.status = Load::unreadable;
  if (load.status == Load::whole && altered) load.status = Load::altered;
  close(file.fd);
  return load;
}

Load READ() {
  Load load = load_records(s, STORE_CAPACITY);
  N = load.count;
  backup_due = load.status != Load::whole;
  return load;
}

static Saved save_to(const char* name, int count) {
  // The longest record: two numbers of 11 characters, six words at their rooms, eight line ends.
  constexpr size_t kLongestRecord = 2 * 11 + 9 + 5 + 9 + 9 + 14 + 20 + 8;
  char text[STORE_CAPACITY * kLongestRecord + 1];
  size_t size = 0;
  for (int i = 0; i < count; ++i) {
    const Student& r = s[i];
    size += std::snprintf(text + size, sizeof text - size, "%ld\n%s\n%s\n%d\n%s\n%s\n%s\n%s\n", long{r.num},
                          r.name, r.sex, r.age, r.birth, r.addr, r.tel, r.mail);
  }
  return {replace_file(name, text, size)};
}

Saved SAVE(int count) {
  if (backup_due) {
    if (int error = keep_backup(kStoreFile)) {
      in_sync = false;
      return {error};
    }
    backup_due = false;
  }
  Saved saved = save_to(kStoreFile, count);
  in_sync = bool(saved);
  return saved;
}

Saved WRITE() { return save_to(kSnapshotFile, N); }

bool store_in_sync() { return in_sync; }
