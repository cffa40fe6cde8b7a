#include "app/command_line.h"
#include "app/load_report.h"
#include "app/session.h"
#include "console/terminal.h"
#include "store/single_instance.h"
#include "store/store_file.h"

namespace {

// The run of the arguments, or of the register; returns the exit code.
int run(int argc, char** argv) {
  if (argc > 1) return run_command_line(argc - 1, argv + 1);
  Lock lock = lock_store();
  if (lock.status != Lock::held) {
    tell_refusal(lock);
    return 1;
  }
  return run_session();
}

}  // namespace

int main(int argc, char** argv) {
  init_terminal();
  int code = run(argc, terminal_arguments(argc, argv));
  end_by_signal_if_asked();
  return code;
}
