#include "app/command_line.h"
#include "app/session.h"
#include "app/single_instance.h"
#include "console/terminal.h"

namespace {

constexpr char kAlreadyRunning[] = "青桐名册登记平台已在此目录中运行，请先退出另一个程序，再重新启动。\n";

}  // namespace

int main(int argc, char** argv) {
  init_terminal();
  if (argc > 1) return run_command_line(argc - 1, argv + 1);
  if (!lock_working_directory()) {
    out(kAlreadyRunning);
    return 1;
  }
  run_session();
  return 0;
}
