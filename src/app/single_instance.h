// One program at a time in a working directory: a second one would rewrite the store file under the first
// and lose its changes.
#pragma once

// Holds an advisory lock on the working directory until the process ends; the system drops it with the
// process, however it ends, so nothing is left behind. False when another run holds it.
bool lock_working_directory();
