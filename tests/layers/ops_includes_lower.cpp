// Compiles: the ops layer may use the layers below it.
#include "console/terminal.h"
#include "store/student.h"
#include "text/scan.h"
