#include "app/session.h"
#include "app/single_instance.h"
#include "console/terminal.h"

namespace {

constexpr char kAlreadyRunning[] = "青桐名册登记平台已在此目录中运行，请先退出另一个程序，再重新启动。\n";

}  // namespace

int main() {
  init_terminal();
  if (!lock_working_directory()) {
    out(kAlreadyRunning);
    return 1;
  }
  run_session();
  return 0;
}
