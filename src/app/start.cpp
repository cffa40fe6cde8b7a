/*
 * Lets the session load the store only once the lock is held; main releases the lock after the run
 * returns.
 */
#include "app/start.h"

#include "app/load_report.h"
#include "app/session.h"
#include "console/terminal.h"
#include "store/single_instance.h"

int run_locked_session(bool unlock) {
  Lock lock = lock_store(unlock);
  if (lock.status != Lock::held) {
    tell_refusal(lock);
    return 1;
  }
  after_first_screen(name_lock_holder);
  return run_session();
}
