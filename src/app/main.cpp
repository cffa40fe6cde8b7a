#include <cstdio>

#include "app/command_line.h"
#include "app/session.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "store/single_instance.h"

namespace {

constexpr char kAlreadyRunning[] = "青桐名册登记平台已在此目录中运行，请先退出另一个程序，再重新启动。\n";
constexpr char kCannotLock[] =
    "qingtong：无法锁定 xsxxk.txt 所在的目录（%s）；为免两个程序同时改写登记表，程序不启动。\n";

}  // namespace

int main(int argc, char** argv) {
  init_terminal();
  if (argc > 1) return run_command_line(argc - 1, terminal_arguments(argc, argv) + 1);
  Lock lock = lock_store();
  if (lock.status == Lock::taken) {
    out(kAlreadyRunning);
    return 1;
  }
  if (lock.status == Lock::impossible) {
    char line[256];
    std::snprintf(line, sizeof line, kCannotLock, why_failed(lock.error));
    out_error(line);
    return 1;
  }
  return run_session();
}
