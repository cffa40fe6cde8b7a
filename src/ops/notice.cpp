#include "ops/notice.h"

#include <cerrno>
#include <cstdio>

#include "console/terminal.h"
#include "store/store_file.h"

namespace {

constexpr char kPressAnyKey[] = "\n\n按任意键继续！\n";
constexpr char kSaveFailed[] = "\n保存失败：xsxxk.txt 未能写入（%s），原来的文件保持不变，记录仍在内存中。";
constexpr char kSnapshotFailed[] = "\n保存失败：newstudk.txt 未能写入（%s）。";

const char* reason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "磁盘空间不足";
    case EFBIG: return "文件超出大小限制";
    case EACCES:
    case EPERM: return "没有访问权限";
    case EROFS: return "文件系统只读";
    case EISDIR: return "同名的是一个目录";
    case EIO: return "读写出错";
    default: return "系统错误";
  }
}

void tell_failure(const char* format, Saved saved) {
  if (saved) return;
  char line[256];
  std::snprintf(line, sizeof line, format, reason(saved.error));
  tell(line);
}

}  // namespace

void press_any_key() {
  out(kPressAnyKey);
  wait_key();
}

void tell(const char* line) {
  out(line);
  press_any_key();
}

void save_table(int count) { tell_failure(kSaveFailed, SAVE(count)); }

void write_snapshot() {
  // What the store file lacks after a failed save gets one more try before the run ends with it.
  if (!store_in_sync()) save_table(N);
  tell_failure(kSnapshotFailed, WRITE());
}
