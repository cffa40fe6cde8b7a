/*
 * Frames an export: load_for_export fills the shared table `s`, the caller builds its bytes from
 * it, and hand_out writes them. The same Load must go through both steps, as its status decides
 * the exit code at the end.
 */
#include "app/export_output.h"

#include <cstring>

#include "app/load_report.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/record.h"
#include "text/codec.h"
#include "text/controls.h"

namespace {

constexpr char kNotLoadedWhole[] = "qingtong：%s %s，只导出了已读入的 %d 条记录。\n";
constexpr char kHasControls[] =
    "qingtong：第 %d 条记录（学号 %ld）的%s含有控制字符，已照原样导出；导入时这一行会被拒绝。\n";
constexpr char kHasStrayBytes[] =
    "qingtong：第 %d 条记录（学号 %ld）的%s含有不是字符的字节，已作为“?”导出；导入后这一项就是“?”。\n";

void tell_flawed_fields(const Student& r, int place) {
  for (const Field& field : kFields) {
    if (field.is_number()) continue;
    const char* text = field.text(r);
    if (has_control(text)) out_errorf(kHasControls, place, long{r.num}, field.label);
    // One field can be told of twice, since this test does not depend on the one for control
    // characters.
    if (!valid_gbk({text, strnlen(text, field.room)}))
      out_errorf(kHasStrayBytes, place, long{r.num}, field.label);
  }
}

}  // namespace

bool load_for_export(Load& load) {
  load = load_records(s, STORE_CAPACITY);
  if (!load.usable()) {
    tell_refusal(load);
    return false;
  }
  // Places are told counting from 1, so s[0] is record 1.
  for (int i = 0; i < load.count; ++i) tell_flawed_fields(s[i], i + 1);
  return true;
}

int hand_out(const std::string& bytes, const Load& load, const char* not_written) {
  if (!write_out(bytes.data(), bytes.size())) {
    out_error(not_written);
    return 1;
  }
  // A partial load still gives 1 after its records were written in full.
  if (load.status == Load::whole) return 0;
  out_errorf(kNotLoadedWhole, kStoreFile, why_not_whole(load), load.count);
  return 1;
}
