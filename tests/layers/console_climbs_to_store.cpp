// Must not build: a path that climbs out of the folder reaches the header below (from here, as from
// src/console, it exists), past the include root that keeps the console from the store.
#include "../../src/store/student.h"
