// The text gathered for the screen and not yet written: shared by the platform's terminal code, which
// writes it when the program is about to wait, and the output that every platform has alike.
#pragma once

#include <string>

std::string& pending_screen();
