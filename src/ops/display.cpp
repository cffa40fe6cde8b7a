#include <cstring>

#include "console/terminal.h"
#include "ops/notice.h"
#include "ops/screens.h"
#include "store/record.h"
#include "store/store_file.h"
#include "text/columns.h"
#include "text/controls.h"

namespace {

constexpr char kHead[] = " 学号  | 姓名   | 性别 | 年龄 | 出生年月 | 地址   |  电话号码   |  mail\n";
// Ends with a blank after its line break: the first row stands one column to the right of the others.
constexpr char kHeadRule[] = "       |        |      |      |          |        |             |     \n ";
// Each text padded to its columns with field_width.
constexpr char kListRow[] = "% -10ld%-*s%-*s% -6d%-*s%-*s%-*s%-*s\n";
constexpr char kChangedOutside[] = "\n注意：xsxxk.txt 已被其他程序改动，以上是它现在的 %d 条记录。\n";
constexpr char kChangedOutsideNotWhole[] =
    "\n注意：xsxxk.txt 已被其他程序改动，以上是从中读入的 %d 条记录；它未能全部读入或不是 GBK 文本，"
    "原文件将在下次保存前另存为 %s。\n";
constexpr char kLeadsElsewhere[] =
    "\n注意：xsxxk.txt 这个名字现在指向别的文件；本程序不跟随它，仍读写启动时的登记表 %s。\n";
constexpr char kLinkInPlace[] =
    "\n注意：xsxxk.txt 这个名字现在是指向别处的链接；本程序不跟随它，也不改写它，在它换回登记表文件之前"
    "保存都会失败。\n";
constexpr char kRemovedOutside[] = "\n注意：xsxxk.txt 已被其他程序删除，以上记录将在下次保存时重新写入。\n";

}  // namespace

Student as_shown(const Student& stored) {
  Student r = stored;
  for (const Field& field : kFields)
    if (!field.is_number()) show_controls(field.text(r));
  return r;
}

int field_width(const char* text, int columns) {
  size_t bytes = std::strlen(text);
  return columns + int(bytes - gbk_columns({text, bytes}));
}

void print_list_row(const Student& stored) {
  Student r = as_shown(stored);
  outf(kListRow, long{r.num}, field_width(r.name, 9), r.name, field_width(r.sex, 5), r.sex, r.age,
       field_width(r.birth, 11), r.birth, field_width(r.addr, 11), r.addr, field_width(r.tel, 15), r.tel,
       field_width(r.mail, 20), r.mail);
}

void Display() {
  set_colors(0x9F);
  // The listing shows the file as it is now. After a failed save the file lacks what was typed, and a file
  // whose mode shuts out even its owner is saved but cannot be read back: the table is then shown as it is.
  Reload reload = reload_table();
  clear_screen();
  out(kHead);
  out(kHeadRule);
  for (int a = 0; a < N; ++a) print_list_row(s[a]);
  if (reload.outcome == Reload::changed && reload.backup_due)
    outf(kChangedOutsideNotWhole, N, shown_name(store_backup_name()).c_str());
  else if (reload.outcome == Reload::changed)
    outf(kChangedOutside, N);
  else if (reload.outcome == Reload::removed)
    out(kRemovedOutside);
  if (reload.link_in_place)
    out(kLinkInPlace);
  else if (reload.leads_elsewhere)
    outf(kLeadsElsewhere, shown_name(store_path()).c_str());
}
