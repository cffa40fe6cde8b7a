/*
 * Runs an import as a chain of steps, each of which ends it with exit code 1 on failure: lock,
 * load the register, read the rows, turn them into records, save. The store file is written only
 * after the whole list has passed, and what follows the save merely builds the summary from notes
 * that the conversion left in the list.
 */
#include "app/import_csv.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/import_records.h"
#include "app/import_save.h"
#include "app/import_source.h"
#include "app/load_report.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/store_file.h"

namespace {

constexpr char kStandardInput[] = "标准输入";
constexpr char kStoreNotWhole[] = "qingtong：%s %s；为免丢失记录，未导入任何记录。\n";
constexpr char kNoRows[] = "qingtong：%s 中没有一行记录，未导入任何记录。\n";
constexpr char kImported[] =
    "qingtong：已从 %s 导入 %d 条记录（第一条：%d %s），登记表现有 %d 条记录%s%s%s。\n";
constexpr char kSummaryApart[] = "；";
constexpr char kDatesStored[] = "；出生年月的日期格存为年月日 8 位数字（第一处：第 %d 行，%s）";
// The first cell of each number field whose leading zeros were dropped, after the summary's "；" and
// apart by "，", then what became of them.
constexpr char kZerosDropped[] = "第 %d 行的%s“%s”存为 %d";
constexpr char kZerosApart[] = "，";
constexpr char kZerosNotKept[] = "，前面的 0 不保存";

}  // namespace

int import_csv(const ImportOptions& options) {
  const char* name = options.name;
  std::string shown = std::strcmp(name, "-") == 0 ? std::string(kStandardInput) : shown_name(name);
  std::string fill = options.fill ? typed_text(options.fill) : "";
  // Before READ, so that another run holding the lock cannot change the register between the load
  // and the save.
  if (!lock_for_import()) return 1;
  Load load = READ();
  if (!load.usable()) {
    tell_refusal(load);
    return 1;
  }
  // The save writes the register anew from memory, so records that did not load would be lost from
  // the file.
  if (load.status != Load::whole) {
    out_errorf(kStoreNotWhole, kStoreFile, why_not_whole(load));
    return 1;
  }
  ImportRows rows;
  if (!read_rows(options, shown, rows)) return 1;
  ClassList list;
  // A null pointer, not an empty text, means that no fill was given.
  if (!to_records(rows, options.fill ? &fill : nullptr, shown, list)) {
    tell_nothing_imported(shown);
    return 1;
  }
  const std::vector<Student>& records = list.records;
  if (records.empty()) {
    out_errorf(kNoRows, shown.c_str());
    return 1;
  }
  if (asked_to_end() || !save_with(records, load.converted_from)) return 1;
  std::string zeros;
  for (const LeadingZeros& dropped : list.zeros) {
    char cell[256];
    std::snprintf(cell, sizeof cell, kZerosDropped, dropped.line, dropped.field, dropped.cell.c_str(),
                  dropped.stored);
    // Two cells, 007 and 09, give "；…存为 7，…存为 9" and then the closing words once.
    zeros += (zeros.empty() ? kSummaryApart : kZerosApart) + std::string(cell);
  }
  if (!zeros.empty()) zeros += kZerosNotKept;
  char dates[160] = "";
  if (list.date.line)
    std::snprintf(dates, sizeof dates, kDatesStored, list.date.line, list.date.stored.c_str());
  // save_with has already raised N: 30 records and 5 imported show as 5 and 35.
  out_errorf(kImported, shown.c_str(), int(records.size()), records[0].num, records[0].name, N,
             list.columns.left_out.c_str(), zeros.c_str(), dates);
  return 0;
}
