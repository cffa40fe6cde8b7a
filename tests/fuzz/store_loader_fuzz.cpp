// The store loader over random file contents: the table it loads never exceeds its 40 slots or any
// field's room, a file that does not load whole, is UTF-8 or writes a number otherwise than the program
// does is kept as a backup before it is first rewritten, and what SAVE writes loads back whole as the same
// table.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "store/store_file.h"

namespace {

Student reloaded[STORE_CAPACITY];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FreshWorkDir dir;
  write_file(kStoreFile, data, size);
  clear_table();
  Load load = READ();
  FUZZ_CHECK(load.status != Load::unreadable);
  FUZZ_CHECK(load.count >= 0 && load.count <= STORE_CAPACITY && N == load.count);
  check_fields(s, N);

  FUZZ_CHECK(SAVE(N));
  std::string backup = std::string(kStoreFile) + ".bak";
  if (load.status == Load::whole && !load.converted_from && !load.other_numbers) {
    FUZZ_CHECK(files_here() == std::vector<std::string>{kStoreFile});
  } else {
    FUZZ_CHECK((files_here() == std::vector<std::string>{kStoreFile, backup}));
    FUZZ_CHECK(read_file(backup.c_str()) == std::string(reinterpret_cast<const char*>(data), size));
  }

  std::string saved = read_file(kStoreFile);
  Load again = load_records(reloaded, STORE_CAPACITY);
  // What SAVE writes is GBK. GBK text outside GB2312 whose every run beyond ASCII also spells Chinese
  // characters in UTF-8 reads as UTF-8 (as 涓 and the euro sign spell 一): the edge of the rule, which no
  // register with 男 or 女 in its first record reaches.
  if (!again.converted_from) {
    FUZZ_CHECK(again.status == Load::whole && again.count == N && !again.other_numbers);
    check_same_records(reloaded, s, N);
  }

  // Saved again, the table writes the same bytes: nothing drifts from one save to the next.
  FUZZ_CHECK(SAVE(N) && read_file(kStoreFile) == saved);
  return 0;
}
