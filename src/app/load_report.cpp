/*
 * Turns a load or lock that stops the run into one notice on standard error. Each overload picks a
 * format by the status and fills in names and, where the format has a place for it, the reason for
 * an errno. Neither ends the run: the callers return exit code 1 themselves.
 */
#include "app/load_report.h"

#include "app/command_line.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "text/codec.h"
#include "text/controls.h"

namespace {

constexpr char kUnreadable[] = "qingtong：无法读取 %s（%s），未作任何改动。\n";
constexpr char kNotRegular[] = "qingtong：%s 不是普通文件，未作任何改动。\n";
// Both places take the store file's name, so the call passes it twice.
constexpr char kHasOtherNames[] =
    "qingtong：%s 在别处还有名字（硬链接），保存会把这些名字分开，另一个名字下的程序也不会被拦住；"
    "请把它复制成一个单独的文件，用这个文件替换 %s，再重新启动。未作任何改动。\n";
constexpr char kAlreadyRunning[] = "青桐名册登记平台已在此目录中运行，请先退出另一个程序，再重新启动。\n";
constexpr char kRunningBy[] =
    "青桐名册登记平台已在此目录中运行（用户 %s，计算机 %s，%s 起），请先退出另一个程序，再重新启动。\n";
// The computer comes before the user here, the reverse of kRunningBy. All the arguments are
// strings, so a wrong order at the call would compile and tell the wrong names.
constexpr char kElsewhereBy[] =
    "qingtong：xsxxk.txt 正由计算机 %s 上的用户 %s 使用（%s 起）。请确认那里的青桐名册登记平台已经退出，"
    "再用“" QINGTONG_COMMAND " --unlock”启动一次：它会删除那个程序的锁文件 .xsxxk.txt.lock。未作任何改动。\n";
constexpr char kElsewhereUnknown[] =
    "qingtong：xsxxk.txt 旁的锁文件 .xsxxk.txt.lock 读不出是谁的：可能是网络文件夹上另一台计算机的"
    "青桐名册登记平台刚刚写下的。请确认没有别的青桐名册登记平台在使用这个登记表，"
    "再用“" QINGTONG_COMMAND " --unlock”启动一次：它会删除这个锁文件。未作任何改动。\n";
constexpr char kReadOnlyMedium[] =
    "qingtong：xsxxk.txt 所在的介质是只读的（光盘、写保护的 U 盘等），改动无法保存，所以不启动；"
    "要读出登记表，请用“" QINGTONG_COMMAND " --export csv”。\n";
constexpr char kForeignLinkRefused[] =
    "qingtong：%s 是别的用户放的符号链接：程序只跟随自己、root 或所在目录的主人放的链接，未作任何改动。"
    "请删除它，或换成普通文件，再重新启动。\n";
constexpr char kNoFolder[] =
    "qingtong：无法打开 xsxxk.txt 所在的目录（%s）；为免两个程序同时改写登记表，未作任何改动。\n";
constexpr char kCannotLock[] =
    "qingtong：无法使用锁文件 .xsxxk.txt.lock（%s）；为免两个程序同时改写登记表，未作任何改动。\n";

}  // namespace

// Any status without a notice of its own counts as unreadable, with load.error as the reason.
void tell_refusal(const Load& load) {
  if (load.status == Load::not_regular)
    out_errorf(kNotRegular, kStoreFile);
  else if (load.status == Load::other_names)
    out_errorf(kHasOtherNames, kStoreFile, kStoreFile);
  else
    out_errorf(kUnreadable, kStoreFile, why_failed(load.error));
}

void tell_refusal(const Lock& lock) {
  // A lock file's names are UTF-8, whichever build wrote them, and shown as data.
  auto shown = [](const std::string& utf8) {
    std::string text;
    utf8_to_gbk(utf8, true, text);
    return controls_shown(text);
  };
  // Kept in named strings because the c_str() pointers below must stay valid until the notice is
  // written.
  std::string user = shown(lock.holder.user), computer = shown(lock.holder.computer),
              since = shown(local_time(lock.holder));
  switch (lock.status) {
    case Lock::taken:
      // Without a recorded holder the longer notice would have blanks for its names, so one
      // without them is used.
      if (lock.holder.empty())
        out_error(kAlreadyRunning);
      else
        out_errorf(kRunningBy, user.c_str(), computer.c_str(), since.c_str());
      break;
    case Lock::elsewhere:
      if (lock.holder.empty())
        out_error(kElsewhereUnknown);
      else
        out_errorf(kElsewhereBy, computer.c_str(), user.c_str(), since.c_str());
      break;
    case Lock::read_only: out_error(kReadOnlyMedium); break;
    case Lock::foreign_link: out_errorf(kForeignLinkRefused, lock.name); break;
    case Lock::no_folder: out_errorf(kNoFolder, why_failed(lock.error)); break;
    // Takes every status not listed above, Lock::held among them, so a caller must test for held
    // first, as run_locked_session does.
    default: out_errorf(kCannotLock, why_failed(lock.error));
  }
}
