// The store file "xsxxk.txt" and the exit snapshot "newstudk.txt": eight lines a record, GBK bytes.
#pragma once

#include "store/student.h"

constexpr char kStoreFile[] = "xsxxk.txt";
constexpr char kSnapshotFile[] = "newstudk.txt";

// Stands in for a text field that a record cut short at the end of the file never had, so that the field
// is written back as a word and the fields behind it keep their lines.
constexpr char kMissingWord[] = "-";

struct Load {
  enum Status {
    whole,       // every byte of the file is in the table, or there is no file
    unreadable,  // the file exists but cannot be read
    misfit,      // a word stands where a number belongs; loading stopped there
    too_many,    // more records than slots; loading stopped when the slots were full
    cut_short,   // the last record ends early; its missing text fields hold kMissingWord
    altered,     // a word too long for its field was cut, or a zero byte replaced
  } status = whole;
  int count = 0;  // records loaded
};

// Loads the store file into slots 0, 1, ... of `slots`, at most `capacity` of them.
Load load_records(Student* slots, int capacity);

// Loads the store file into the table at start-up.
Load READ();

struct Saved {
  int error = 0;  // errno of the step that failed, 0 when saved
  explicit operator bool() const { return error == 0; }
};

// Rewrites the store file from slots 0 to count-1. The old file stays whole unless the new one is complete.
Saved SAVE(int count);

// Writes the table to the snapshot file, the same way.
Saved WRITE();

// False once a save has failed, until one succeeds: the table then holds what the file does not.
bool store_in_sync();
