#include "app/import_save.h"

#include "app/load_report.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/single_instance.h"
#include "store/store_file.h"

namespace {

constexpr char kRunning[] = "qingtong：青桐名册登记平台正在此目录中运行，请先退出它，再导入。\n";
constexpr char kSaveFailed[] = "qingtong：xsxxk.txt 未能写入（%s），原来的文件保持不变，未导入任何记录。\n";
constexpr char kNotDurable[] =
    "qingtong：%s 已保存，但所在目录未能同步（%s），突然断电时这次导入可能丢失。\n";
constexpr char kBackupFailed[] =
    "qingtong：导入前需把 xsxxk.txt 另存为 %s，但未能另存（%s），原来的文件保持不变，未导入任何记录。\n";
constexpr char kKeptOutsideChange[] = "qingtong：xsxxk.txt 已被其他程序改动，导入前已把它另存为 %s。\n";
constexpr char kConvertedKept[] = "qingtong：xsxxk.txt 原是 %s 文本，已另存为 %s，现以 GBK 保存。\n";
constexpr char kOtherNumbersKept[] =
    "qingtong：xsxxk.txt 中有数字的写法与本程序不同（如 0042、+1001），导入前已把原文件另存为 %s。\n";
constexpr char kFolderMoved[] = "qingtong：xsxxk.txt 所在的目录已被改名或移动，现在是 %s；已保存在那里。\n";
constexpr char kKeptLate[] =
    "qingtong：xsxxk.txt 在导入的同时被其他程序改动，已把它改动后的样子另存为 %s。\n";
constexpr char kKeptUnread[] = "qingtong：xsxxk.txt 无法读出以作比较，已把原来的文件原样另存为 %s。\n";

void tell_on_standard_error(SaveNews news, const Saved& saved) {
  switch (news) {
    case SaveNews::backup_failed:
      return out_errorf(kBackupFailed, shown_name(saved.backup).c_str(), why_failed(saved.error));
    case SaveNews::changed_outside: return out_errorf(kKeptOutsideChange, shown_name(saved.backup).c_str());
    case SaveNews::other_numbers: return out_errorf(kOtherNumbersKept, shown_name(saved.backup).c_str());
    case SaveNews::folder_moved: return out_errorf(kFolderMoved, shown_name(saved.moved_to).c_str());
    case SaveNews::kept: return;  // told with what the file was, once the import is in (kConvertedKept)
    case SaveNews::kept_late: return out_errorf(kKeptLate, shown_name(saved.late_backup).c_str());
    case SaveNews::kept_unread: return out_errorf(kKeptUnread, shown_name(saved.late_backup).c_str());
    case SaveNews::failed:
      if (saved.error == kStopped) return;  // by a way-out signal, which ends the run without a word
      return out_errorf(kSaveFailed, why_failed(saved.error));
    case SaveNews::not_durable: return out_errorf(kNotDurable, kStoreFile, why_failed(saved.folder_error));
  }
}

}  // namespace

bool lock_for_import() {
  Lock lock = lock_store();
  if (lock.status == Lock::held) {
    name_lock_holder();  // at once: an import shows no screen
    return true;
  }
  if (lock.status == Lock::taken)
    out_error(kRunning);
  else
    tell_refusal(lock);
  return false;
}

bool save_with(const std::vector<Student>& records, const char* converted_from) {
  for (size_t i = 0; i < records.size(); ++i) s[N + i] = records[i];
  // A way-out signal before the new file replaces the old stops the save: the run ends by it, the store
  // file as it was. Once replaced, the records are in the file, and the import finishes as a success.
  Saved saved = SAVE(N + int(records.size()), asked_to_end);
  if (!tell_save(saved, tell_on_standard_error)) return false;
  finish_regardless();
  N += int(records.size());
  if (converted_from && !saved.changed_outside)
    out_errorf(kConvertedKept, converted_from, shown_name(saved.backup).c_str());
  return true;
}
