// Must not compile: the ops layer may not use the header below.
#include "app/session.h"
