// Why a store file was not loaded whole or cannot be locked, in the words that the notices about it use.
#pragma once

#include <string>

#include "store/single_instance.h"
#include "store/store_file.h"

// The reason after the file's name, for a load whose status is not whole.
const char* why_not_whole(const Load& load);

// The line that refuses to go on with a store file that cannot be loaded at all.
std::string refusal(const Load& load);

// The line that refuses to go on without the store's lock: another program holds it, or none can be had.
std::string refusal(const Lock& lock);
