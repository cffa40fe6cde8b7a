// Must not compile: the console layer may not use the header below.
#include "store/student.h"
