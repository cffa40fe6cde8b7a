/*
 * Words for the user what became of typed values and files, and saves the table. Text leaves by
 * two paths: outf for a line that passes by, tell or tellf for a notice that waits for a key.
 * save_table hands the result of SAVE to tell_save, which picks the outcomes and their order and
 * calls tell_on_screen for each, which picks the words; another caller can give tell_save a
 * function of its own. Errors become text in why_failed and why_not_whole, and the names of
 * backups and folders pass through shown_name before they are printed.
 */
#include "ops/notice.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "console/encoding.h"
#include "console/read.h"
#include "console/terminal.h"
#include "store/store_file.h"
#include "text/controls.h"

namespace {

constexpr char kPressAnyKey[] = "\n\n按任意键继续！\n";
constexpr char kSaveFailed[] = "\n保存失败：xsxxk.txt 未能写入（%s），原来的文件保持不变，记录仍在内存中。";
constexpr char kSnapshotFailed[] = "\n保存失败：newstudk.txt 未能写入（%s）。";
constexpr char kBackupFailed[] =
    "\n保存失败：保存前需把 xsxxk.txt 另存为 %s，但未能另存（%s），原来的文件保持不变，记录仍在内存中。%s";
// What may mend a backup that could not be made, by its cause.
constexpr char kFreeSpace[] = "请在该目录中腾出空间后再保存。";
constexpr char kGetPermission[] = "请取得该目录的写入权限后再保存。";
constexpr char kCloseOther[] = "请关闭正在使用 xsxxk.txt 的程序后再保存。";
constexpr char kSpaceOrPermission[] = "请在该目录中腾出空间或取得写入权限后再保存。";
constexpr char kKeptOutsideChange[] = "\n注意：xsxxk.txt 已被其他程序改动，保存前已把它另存为 %s。";
constexpr char kKeptOtherNumbers[] =
    "\n注意：xsxxk.txt 中有数字的写法与本程序不同（如 0042、+1001），保存前已把原文件另存为 %s。";
constexpr char kFolderGoneFailed[] =
    "\n保存失败：xsxxk.txt 所在的目录 %s 已不存在（被删除，或移到了别的磁盘），无法再写入；记录仍在内存中，"
    "程序结束时会把它们另存到你的主目录中。";
constexpr char kMediumGoneFailed[] =
    "\n保存失败：xsxxk.txt 所在的存储介质已断开（U "
    "盘被拔出或网络中断：%s），记录仍在内存中；重新接好后再保存，"
    "本程序会在原处继续。";
constexpr char kFolderMoved[] = "\n注意：xsxxk.txt 所在的目录已被改名或移动，现在是 %s；本程序仍保存在那里。";
constexpr char kKeptDue[] = "\n注意：保存前已把原来的 xsxxk.txt 另存为 %s。";
constexpr char kKeptLate[] = "\n注意：xsxxk.txt 在保存的同时被其他程序改动，已把它改动后的样子另存为 %s。";
constexpr char kKeptUnread[] = "\n注意：xsxxk.txt 无法读出以作比较，已把原来的文件原样另存为 %s。";
constexpr char kNotDurable[] = "\n注意：%s 已保存，但所在目录未能同步（%s），突然断电时这次保存可能丢失。";

// The line that tells what a typed value lost: its reasons one after the other, then what was stored.
constexpr char kKeptStart[] = "注意：";
constexpr char kCut[] = "此项最多 %zu 个字节";
constexpr char kNotCharacters[] = "其中有不是字符的字节（已换成“?”）";
constexpr char kControls[] = "其中有控制字符（已去掉）";
constexpr char kAnd[] = "，且";
constexpr char kOnlyKept[] = "，只保存了“%s”。\n";
constexpr char kKept[] = "，保存为“%s”。\n";
// Bytes that are no character, the one reason: told as it always was.
constexpr char kOnlyNotCharacters[] = "注意：其中有不是字符的字节，已换成“?”，保存为“%s”。\n";

}  // namespace

std::string shown_name(const std::string& name) { return controls_shown(typed_text(name.c_str())); }

// The program's own codes and errno values share this switch, so they have to differ from one
// another: two equal cases would not compile. A value not listed gets the general text.
const char* why_failed(int error) {
  switch (error) {
    case kNotRegularFile: return "同名的不是普通文件";
    case kSameAsStoreFile: return "它与 xsxxk.txt 是同一个文件";
    case kOtherNames: return "它在运行期间有了别的名字（硬链接），保存会把这些名字分开";
    case kRegisterBackup: return "这个名字指向 xsxxk.txt 的一个备份，本程序从不改写备份";
    case kFolderGone: return "所在的目录已不存在";
    case kMediumGone:
    case ENOTCONN:
#ifdef ESTALE
    case ESTALE:
#endif
    case ENODEV: return "存储介质已断开";
    case EWOULDBLOCK: return "另一个青桐名册程序正在使用该目录";
#ifdef EDQUOT  // a quota, where the system has them
    case EDQUOT:
#endif
    case ENOSPC: return "磁盘空间不足";
    case EFBIG: return "文件超出大小限制";
    case EACCES:
    case EPERM: return "没有访问权限";
    case EROFS: return "文件系统只读";
    case EBUSY: return "文件正被其他程序使用";
    case EISDIR: return "同名的是一个目录";
    case ENOTDIR: return "路径中有一项不是目录";
    case ENAMETOOLONG: return "路径太长";
    case ENOMEM: return "内存不足";
    case EIO: return "读写出错";
    case ENOENT: return "文件不存在";
    default: return "系统错误";
  }
}

const char* why_not_whole(const Load& load) {
  switch (load.status) {
    case Load::misfit: return "中有不符合格式的内容";
    case Load::too_many: return "中的记录超过 40 条";
    case Load::cut_short: return "的最后一条记录不完整，缺少的文字项以“-”补上";
    case Load::zero_byte: return "中有零字节，已换成“?”";
    case Load::not_characters:
      // converted_from may be null, so it is tested before strcmp; null, or a name other than
      // UTF-16, gets the UTF-8 wording.
      return load.converted_from && std::strcmp(load.converted_from, "UTF-16") == 0
                 ? "中有不是 UTF-16 字符的字节，已换成“?”"
                 : "中有不是 UTF-8 字符的字节，已换成“?”";
    case Load::too_long: return "超过 1 MiB";
    // Also the answer for a status not named above, so a caller has to rule out a whole load
    // first.
    default: return "中有过长的文字项，已截短";
  }
}

namespace {

// A save that replaced its file but could not sync the folder is a save, with a warning.
void tell_if_not_durable(const char* file, const Replaced& saved) {
  if (saved.folder_error) tellf(kNotDurable, file, why_failed(saved.folder_error));
}

// One line after a typed value that lost something on its way into its field of `bytes` bytes.
void tell_kept(const Kept& kept, size_t bytes, const char* stored) {
  // Bad bytes alone get their fixed line and a value that lost nothing gets none; otherwise the
  // line is put together piece by piece.
  if (!kept.cut && !kept.controls) {
    if (kept.not_characters) outf(kOnlyNotCharacters, stored);
    return;
  }
  out(kKeptStart);
  // Empty before the first reason, kAnd from then on. A value cut to 8 bytes that also held
  // control characters gives: 注意：此项最多 8 个字节，且其中有控制字符（已去掉），只保存了“…”。
  const char* before = "";
  if (kept.cut) {
    outf(kCut, bytes);
    before = kAnd;
  }
  for (auto [lost, why] : {std::pair{kept.not_characters, kNotCharacters}, {kept.controls, kControls}}) {
    if (!lost) continue;
    out(before);
    out(why);
    before = kAnd;
  }
  outf(kept.cut ? kOnlyKept : kKept, stored);
}

}  // namespace

bool ask_field(const char* prompt, char* dst, size_t room) {
  out(prompt);
  Kept kept;
  if (!read_field(dst, room, kept)) return false;
  tell_kept(kept, room - 1, dst);  // the room holds the terminating zero too
  return true;
}

bool ask_record_field(const char* prompt, const Field& field, Student& r) {
  return field.is_number() ? ask_number(prompt, field.number(r))
                           : ask_field(prompt, field.text(r), field.room);
}

void press_any_key() {
  out(kPressAnyKey);
  wait_key();
}

void tell(const char* line) {
  out(line);
  press_any_key();
}

void tellf(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf cuts a longer line to 511 bytes and still ends it with a zero.
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  tell(line);
}

namespace {

// What the user can do about a backup that could not be made.
const char* what_mends(int error) {
  switch (error) {
#ifdef EDQUOT
    case EDQUOT:
#endif
    case ENOSPC: return kFreeSpace;
    case EACCES:
    case EPERM:
    case EROFS: return kGetPermission;
    case EBUSY: return kCloseOther;
    // A cause without a remedy of its own gets both hints.
    default: return kSpaceOrPermission;
  }
}

// A save that failed for want of the register's folder says so, and where the folder was.
bool tell_folder_failure(int error) {
  // False lets tell_on_screen go on to its general wording; true means the notice has been given.
  if (error != kFolderGone && error != kMediumGone) return false;
  // The string made by shown_name lives until the end of this statement, so its c_str() holds
  // throughout tellf.
  tellf(error == kFolderGone ? kFolderGoneFailed : kMediumGoneFailed,
        shown_name(store_whereabouts().path).c_str());
  return true;
}

}  // namespace

bool tell_save(const Saved& saved, void (*tell)(SaveNews news, const Saved& saved)) {
  // Without its backup the save wrote nothing, so this outcome is told alone.
  if (saved.backup_failed) {
    tell(SaveNews::backup_failed, saved);
    return false;
  }
  // At most one notice explains the early backup, by the first reason that holds: a file changed
  // outside that also wrote its numbers differently is told only as changed.
  if (saved.changed_outside)
    tell(SaveNews::changed_outside, saved);
  else if (saved.other_numbers)
    tell(SaveNews::other_numbers, saved);
  else if (!saved.backup.empty())
    tell(SaveNews::kept, saved);
  if (!saved.late_backup.empty()) tell(saved.unread ? SaveNews::kept_unread : SaveNews::kept_late, saved);
  if (!saved.moved_to.empty()) tell(SaveNews::folder_moved, saved);
  // Tested after the backups and the move, so the user hears of backups already made even when the
  // write then failed.
  if (!saved) {
    tell(SaveNews::failed, saved);
    return false;
  }
  if (saved.folder_error) tell(SaveNews::not_durable, saved);
  return true;
}

namespace {

// Each case waits for a key through tellf, so a save with several outcomes shows as several
// notices in turn.
void tell_on_screen(SaveNews news, const Saved& saved) {
  switch (news) {
    case SaveNews::backup_failed:
      if (tell_folder_failure(saved.error)) return;
      return tellf(kBackupFailed, shown_name(saved.backup).c_str(), why_failed(saved.error),
                   what_mends(saved.error));
    case SaveNews::changed_outside: return tellf(kKeptOutsideChange, shown_name(saved.backup).c_str());
    case SaveNews::kept: return tellf(kKeptDue, shown_name(saved.backup).c_str());
    case SaveNews::kept_late: return tellf(kKeptLate, shown_name(saved.late_backup).c_str());
    case SaveNews::kept_unread: return tellf(kKeptUnread, shown_name(saved.late_backup).c_str());
    case SaveNews::other_numbers: return tellf(kKeptOtherNumbers, shown_name(saved.backup).c_str());
    case SaveNews::folder_moved: return tellf(kFolderMoved, shown_name(saved.moved_to).c_str());
    case SaveNews::failed:
      if (tell_folder_failure(saved.error)) return;
      return tellf(kSaveFailed, why_failed(saved.error));
    case SaveNews::not_durable: return tell_if_not_durable(kStoreFile, saved);
  }
}

}  // namespace

// True also when a warning was told along the way, as for a folder that could not be synced.
bool save_table(int count) { return tell_save(SAVE(count), tell_on_screen); }

EndOfRun write_snapshot() {
  // What the store file lacks after a failed save gets one more try before the run ends with it.
  EndOfRun end;
  // The || calls save_table only when the store file is out of step, so a table already saved is
  // not written again.
  end.store_saved = store_in_sync() || save_table(N);
  // Written whatever became of the store file, so a table that could not be saved there may still
  // reach the snapshot.
  Replaced written = WRITE();
  tell_if_not_durable(kSnapshotFile, written);
  if (!written) tellf(kSnapshotFailed, why_failed(written.error));
  end.snapshot_written = bool(written);
  return end;
}
