// Must not compile: the store layer may not use the header below.
#include "console/terminal.h"
