#include "app/load_report.h"

#include <cstring>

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

const char* why_not_whole(const Load& load) {
  switch (load.status) {
    case Load::misfit: return "中有不符合格式的内容";
    case Load::too_many: return "中的记录超过 40 条";
    case Load::cut_short: return "的最后一条记录不完整，缺少的文字项以“-”补上";
    case Load::zero_byte: return "中有零字节，已换成“?”";
    case Load::not_characters:
      return load.converted_from && std::strcmp(load.converted_from, "UTF-16") == 0
                 ? "中有不是 UTF-16 字符的字节，已换成“?”"
                 : "中有不是 UTF-8 字符的字节，已换成“?”";
    default: return "中有过长的文字项，已截短";
  }
}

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
