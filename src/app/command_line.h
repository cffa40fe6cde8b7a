// What the program does when started with arguments: each option does one thing and ends the run, without
// the menus.
#pragma once

// The command that starts the program, as the program's own hints show it to be typed.
#ifdef _WIN32
#define QINGTONG_COMMAND "qingtong.exe"
#else
#define QINGTONG_COMMAND "qingtong"
#endif

// Carries out the arguments after the program's name (count > 0) and returns the exit code: 0 when done,
// 1 when it failed, 2 when the arguments are not understood.
int run_command_line(int count, char** arguments);
