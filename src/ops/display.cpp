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
constexpr char kChangedOutsideKept[] =
    "\n注意：xsxxk.txt 已被其他程序改动，以上是它现在的 %d 条记录；它不是 GBK "
    "文本，或其中有数字的写法与本程序"
    "不同，原文件将在下次保存前另存为 %s。\n";
constexpr char kDamagedOutside[] =
    "\n注意：xsxxk.txt 已被其他程序改动，但现在的 xsxxk.txt %s，不能全部读入；以上仍是本程序的 %d 条记录，"
    "下次保存前会先把那个文件另存为备份。\n";
constexpr char kLeadsElsewhere[] =
    "\n注意：xsxxk.txt 这个名字现在指向别的文件；本程序不跟随它，仍读写启动时的登记表 %s。\n";
constexpr char kFolderMoved[] =
    "\n注意：登记表所在的目录已被改名或移动，现在是 %s；本程序仍读写其中的登记表。\n";
constexpr char kFolderGoneLine[] =
    "\n注意：登记表所在的目录 %s 已不存在（被删除，或移到了别的磁盘），以上记录只在内存中，无法再保存到那里；"
    "程序结束时会把它们另存到你的主目录中。\n";
constexpr char kMediumGoneLine[] =
    "\n注意：登记表所在的存储介质已断开（U 盘被拔出或网络中断：%s），以上是内存中的记录；重新接好后再保存，"
    "本程序会在原处继续。\n";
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
  // Where the folder is matters when the file is not found as it was.
  bool looked_at = reload.leads_elsewhere || reload.outcome != Reload::same || !store_in_sync();
  Whereabouts where = looked_at ? store_whereabouts() : Whereabouts{};
  if (where.state == Whereabouts::no_path) {
    outf(kFolderGoneLine, shown_name(where.path).c_str());
    return;
  }
  if (where.state == Whereabouts::unreachable) {
    outf(kMediumGoneLine, shown_name(where.path).c_str());
    return;
  }
  if (reload.outcome == Reload::changed && reload.backup_due)
    outf(kChangedOutsideKept, N, shown_name(store_backup_name()).c_str());
  else if (reload.outcome == Reload::changed)
    outf(kChangedOutside, N);
  else if (reload.outcome == Reload::damaged)
    outf(kDamagedOutside, why_not_whole(reload.load), N);
  else if (reload.outcome == Reload::removed)
    out(kRemovedOutside);
  if (reload.link_in_place)
    out(kLinkInPlace);
  else if (where.state == Whereabouts::moved)
    outf(kFolderMoved, shown_name(where.path).c_str());
  else if (reload.leads_elsewhere)
    outf(kLeadsElsewhere, shown_name(store_path()).c_str());
}
