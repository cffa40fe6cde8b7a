// One program at a time on a store file, on every computer and in both builds: a second one would rewrite
// the file under the first and lose its changes, however it reaches the file (from another folder, through
// a link, through another mount of a network folder, from another computer).
//
// The lock is the hidden file `.xsxxk.txt.lock` beside the store file. It names its holder (user,
// computer, process and its start, the time of the start), is created at its name exclusively and held by
// the system's lock, where there is one, before the holder's lines are written in it: one found empty or
// cut short counts as held. A program of this computer that is gone leaves a stale lock file, which the next
// start takes over; one of another computer is never taken over unless the user says it is closed
// (`--unlock`).
#pragma once

#include "store/file_system.h"
#include "store/lock_holder.h"

constexpr char kLockFile[] = ".xsxxk.txt.lock";

struct Lock {
  enum Status {
    held,          // this process holds it until unlock_store
    taken,         // a program of this computer holds it (`holder`, when its lock file could be read)
    elsewhere,     // a program of another computer holds it, or one that cannot be told from here
    read_only,     // the register's medium cannot be written at all
    foreign_link,  // `name`, a link of another user's, is not followed
    no_folder,     // the store file's folder cannot be opened (`error` says why)
    impossible     // no lock file can be had (`error` says why): nothing would guard the file
  } status = held;
  int error = 0;
  Holder holder;
  const char* name = nullptr;
};

// Takes the lock of the folder that holds the real store file, beside which every save writes. With
// `unlock`, a lock file that no program of this computer holds is taken over whoever wrote it.
Lock lock_store(bool unlock = false);

// Takes the lock again in `folder`, where the store file is found again after its medium was gone: true
// when held; this program's own lock file left there before is taken over.
bool lock_store_again(FileSystem::Handle folder);

// Writes this program's lines (who, on which computer, since when) in the lock file it holds, unless they
// are there: a start does so once its first screen is out, since the lock keeps every other start out
// from its creation on. A full disk may leave it empty or cut short, which holds all the same.
void name_lock_holder();

// Removes the lock file, if it is still this program's, and lets go of the system's lock.
void unlock_store();
