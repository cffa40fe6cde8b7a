// What the platform's terminal code shares with the output that every platform has alike: the text
// gathered for the screen and not yet written, which the platform writes when the program is about to
// wait, and the line written last.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string& pending_screen();

// The last line of what was written to the screen, remembered so that it can be shown again (after the
// program was stopped and continued, say): the line that the program waits at.
void remember_last_line(std::string_view written);
std::string_view last_line_shown();

// The platform has written `size` bytes of the screen: the task that waits for the first screen runs
// now, once.
void screen_written(size_t size);

// True when the environment variable `name` is set and not empty (NO_COLOR, say).
bool env_set(const char* name);
