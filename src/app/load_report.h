// Why the program does not go on with a store file: it cannot be loaded, or its lock cannot be had.
#pragma once

#include "store/single_instance.h"
#include "store/store_file.h"

// Tells on standard error why the program does not go on with a store file that cannot be loaded at all.
void tell_refusal(const Load& load);

// Tells on standard error why the program does not go on without the store's lock: another program holds
// it, or none can be had.
void tell_refusal(const Lock& lock);
