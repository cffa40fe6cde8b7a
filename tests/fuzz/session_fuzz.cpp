// Whole sessions: random bytes typed at the real screens, in-process, over a prepared store of a few
// records. Standard input is no terminal, so the key wait returns at once, and the screens go nowhere. A
// session must end (libFuzzer's -timeout catches a hang) without a sanitizer report, every save must
// succeed, and at the end the store file and the snapshot must both hold exactly the table.
#include <cstdint>
#include <string>
#include <vector>

#include "app/session.h"
#include "fuzz_support.h"
#include "store/store_file.h"

namespace {

// Two records alike in number and name, two alike in age and address, so that the screens that go
// through every match have more than one (names in GBK: 张三, 李四, 王五), and one whose fields fill
// their rooms: the extreme numbers, a GB18030 four-byte character, and a name ending in half a character.
constexpr char kStore[] =
    "1001\n\xd5\xc5\xc8\xfd\nm\n18\n2001.1.1\nbeijing\n13800000000\nzs@a.cn\n"
    "1002\n\xc0\xee\xcb\xc4\nf\n19\n2000.2.2\nshanghai\n13900000000\nls@a.cn\n"
    "1001\n\xd5\xc5\xc8\xfd\nf\n18\n1999.3.3\nbeijing\n137\nzs2@a.cn\n"
    "-3\n\xcd\xf5\xce\xe5\nm\n-1\n1999.3.3\nguangzhou\n1\nww@a.cn\n"
    "2147483647\n\x81\x30\x81\x30\xd5\xc5\xc8\xfd\x81\nxxxxx\n-2147483648\n"
    "1999.12.3\n\x95\x32\x82\x36"
    "abcde\n+86-1380000000\nabcdefghij@klmnop.qr\n";

Student stored[STORE_CAPACITY];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  init_console_io();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FreshWorkDir dir;
  write_file(kStoreFile, kStore, sizeof kStore - 1);
  clear_table();
  feed_stdin(data, size);
  run_session();

  FUZZ_CHECK(N >= 0 && N <= STORE_CAPACITY);
  FUZZ_CHECK(store_in_sync());
  check_fields(s, N);
  Load load = load_records(stored, STORE_CAPACITY);
  FUZZ_CHECK(load.status == Load::whole && load.count == N);
  check_same_records(stored, s, N);
  FUZZ_CHECK(read_file(kSnapshotFile) == read_file(kStoreFile));
  FUZZ_CHECK((files_here() == std::vector<std::string>{kSnapshotFile, kStoreFile}));  // no temporary left
  return 0;
}
