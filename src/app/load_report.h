// Why a store file was not loaded whole or cannot be locked, in the words that the notices about it use.
#pragma once

#include "store/single_instance.h"
#include "store/store_file.h"

// The reason after the file's name, for a load whose status is not whole.
const char* why_not_whole(const Load& load);

// Tells on standard error why the program does not go on with a store file that cannot be loaded at all.
void tell_refusal(const Load& load);

// Tells on standard error why the program does not go on without the store's lock: another program holds
// it, or none can be had.
void tell_refusal(const Lock& lock);
