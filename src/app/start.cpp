#include "app/start.h"

#include "app/load_report.h"
#include "app/session.h"
#include "store/single_instance.h"

int run_locked_session(bool unlock) {
  Lock lock = lock_store(unlock);
  if (lock.status != Lock::held) {
    tell_refusal(lock);
    return 1;
  }
  return run_session();
}
