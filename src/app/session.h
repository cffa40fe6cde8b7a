// One run of the register: the store loaded, the main menu until the user leaves it, the snapshot written.
#pragma once

// Returns the exit code: 0 when everything is on disk; 1 when the store file cannot be loaded (nothing is
// touched then) or a file could not be written at the end.
int run_session();
