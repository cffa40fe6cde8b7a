// Why a store file was not loaded whole, in the words that the notices about it use.
#pragma once

#include "store/store_file.h"

// The reason after the file's name, for a load whose status is not whole.
const char* why_not_whole(Load::Status status);
