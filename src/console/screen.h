// The text gathered for the screen and not yet written: shared by the platform's terminal code, which
// writes it when the program is about to wait, and the output that every platform has alike.
#pragma once

#include <string>
#include <string_view>

std::string& pending_screen();

// The last line of what was written to the screen, remembered so that it can be shown again (after the
// program was stopped and continued, say): the line that the program waits at.
void remember_last_line(std::string_view written);
std::string_view last_line_shown();
