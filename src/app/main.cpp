#include "app/command_line.h"
#include "app/load_report.h"
#include "app/session.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "store/single_instance.h"
#include "store/store_file.h"

namespace {

constexpr char kAlreadyRunning[] = "青桐名册登记平台已在此目录中运行，请先退出另一个程序，再重新启动。\n";

}  // namespace

int main(int argc, char** argv) {
  init_terminal();
  use_utf8_to_gbk(from_utf8);
  if (argc > 1) return run_command_line(argc - 1, argv + 1);
  Lock lock = lock_store();
  if (lock.status == Lock::taken) {
    out(kAlreadyRunning);
    return 1;
  }
  if (lock.status == Lock::impossible) {
    out_error(cannot_lock(lock).c_str());
    return 1;
  }
  return run_session();
}
