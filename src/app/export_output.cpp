#include "app/export_output.h"

#include "app/load_report.h"
#include "console/terminal.h"
#include "store/student.h"

namespace {

constexpr char kNotLoadedWhole[] = "qingtong：%s %s，只导出了已读入的 %d 条记录。\n";

}  // namespace

bool load_for_export(Load& load) {
  load = load_records(s, STORE_CAPACITY);
  if (!load.usable()) tell_refusal(load);
  return load.usable();
}

int hand_out(const std::string& bytes, const Load& load, const char* not_written) {
  if (!write_out(bytes.data(), bytes.size())) {
    out_error(not_written);
    return 1;
  }
  if (load.status == Load::whole) return 0;
  out_errorf(kNotLoadedWhole, kStoreFile, why_not_whole(load), load.count);
  return 1;
}
