#include "app/load_report.h"

#include "console/terminal.h"
#include "ops/notice.h"

namespace {

constexpr char kUnreadable[] = "qingtong：无法读取 %s（%s），未作任何改动。\n";
constexpr char kNotRegular[] = "qingtong：%s 不是普通文件，未作任何改动。\n";
constexpr char kHasOtherNames[] =
    "qingtong：%s 在别处还有名字（硬链接），保存会把这些名字分开，另一个名字下的程序也不会被拦住；"
    "请把它复制成一个单独的文件，用这个文件替换 %s，再重新启动。未作任何改动。\n";
constexpr char kAlreadyRunning[] = "青桐名册登记平台已在此目录中运行，请先退出另一个程序，再重新启动。\n";
constexpr char kCannotLock[] =
    "qingtong：无法锁定 xsxxk.txt 所在的目录（%s）；为免两个程序同时改写登记表，未作任何改动。\n";

}  // namespace

void tell_refusal(const Load& load) {
  if (load.status == Load::not_regular)
    out_errorf(kNotRegular, kStoreFile);
  else if (load.status == Load::other_names)
    out_errorf(kHasOtherNames, kStoreFile, kStoreFile);
  else
    out_errorf(kUnreadable, kStoreFile, why_failed(load.error));
}

void tell_refusal(const Lock& lock) {
  if (lock.status == Lock::taken)
    out_error(kAlreadyRunning);
  else
    out_errorf(kCannotLock, why_failed(lock.error));
}
