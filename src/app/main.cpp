#include "app/command_line.h"
#include "app/start.h"
#include "console/terminal.h"
#include "store/single_instance.h"

namespace {

// The run of the arguments, or of the register; returns the exit code.
int run(int argc, char** argv) {
  if (argc > 1) return run_command_line(argc - 1, argv + 1);
  return run_locked_session(false);
}

}  // namespace

int main(int argc, char** argv) {
  init_terminal();
  int code = run(argc, terminal_arguments(argc, argv));
  unlock_store();  // a way-out signal ends the run here too
  end_by_signal_if_asked();
  return code;
}
