// Must not compile: the text layer may not use the header below.
#include "store/student.h"
