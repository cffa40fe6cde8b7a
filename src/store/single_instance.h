// One program at a time on a store file: a second one would rewrite the file under the first and lose its
// changes, however it reaches the file (from another folder, through a link).
#pragma once

struct Lock {
  enum Status {
    held,       // this process holds it until it ends; the system drops it with the process
    taken,      // another process holds it
    impossible  // the folder cannot be locked (`error` says why): nothing would guard the file
  } status = held;
  int error = 0;
};

// Locks the folder that holds the real store file, beside which every save writes.
Lock lock_store();
