// The import's reading of a class list over random files: the encoding decided (UTF-8, GBK, UTF-16 by its
// mark), the rows split (commas or tabs, every line end), the head row mapped and the cells checked. It
// ends without a sanitizer report, and when it takes the rows, every record it makes holds in each text
// field one word of valid GBK without a control character, within the field's room.
//
// Input: one byte for the encoding given (--encoding or none), then the file.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/import_records.h"
#include "app/import_text.h"
#include "fuzz_support.h"
#include "store/record.h"
#include "text/codec.h"
#include "text/controls.h"

namespace {

const std::string kFill = "-";  // as --fill - would give it

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  init_console_io();
  FUZZ_CHECK(dup2(STDOUT_FILENO, STDERR_FILENO) == STDERR_FILENO);  // the faults told go nowhere too
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Encoding encodings[] = {Encoding::guess, Encoding::utf8, Encoding::gbk};
  Encoding encoding = encodings[data[0] % 3];
  std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  clear_table();
  ImportRows rows;
  if (!text_rows(file, encoding, "f", rows)) return 0;
  for (const std::string* fill : {static_cast<const std::string*>(nullptr), &kFill}) {
    ClassList list;
    if (!to_records(rows, fill, "f", list)) continue;
    FUZZ_CHECK(list.records.size() <= size_t{STORE_CAPACITY});
    check_fields(list.records.data(), int(list.records.size()));
    for (const Student& record : list.records) {
      for (const Field& field : kFields) {
        if (field.is_number()) continue;
        std::string_view text = field.text(record);
        FUZZ_CHECK(valid_gbk(text) && !has_control(text));
      }
    }
  }
  return 0;
}
