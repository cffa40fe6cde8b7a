// shared_console.exe, under Wine: as a shell in a console of 80 columns and 24 lines does, starts the
// program named by QINGTONG_CHILD in that console, which it then shares, and tells the console's size
// before and after the program's run. Like cmd, it outlives a Ctrl-C that ends the program.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void tell(HANDLE out, const char* when) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  char line[128];
  DWORD written;
  if (!GetConsoleScreenBufferInfo(out, &info)) exit(2);
  int size = snprintf(line, sizeof line, "%s: buffer %dx%d window %dx%d\n", when, info.dwSize.X, info.dwSize.Y,
                      info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1);
  WriteConsoleA(out, line, (DWORD)size, &written, NULL);
}

static BOOL WINAPI outlive(DWORD event) { return event == CTRL_C_EVENT; }

int main(void) {
  SetConsoleCtrlHandler(outlive, TRUE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SMALL_RECT window = {0, 0, 79, 23};
  COORD buffer = {80, 300};
  // The window first, since a buffer is never smaller than its window.
  if (!SetConsoleWindowInfo(out, TRUE, &window) || !SetConsoleScreenBufferSize(out, buffer)) return 2;
  tell(out, "before");
  char command[1024];
  const char* child = getenv("QINGTONG_CHILD");
  if (!child || snprintf(command, sizeof command, "\"%s\"", child) >= (int)sizeof command) return 2;
  STARTUPINFOA start;
  ZeroMemory(&start, sizeof start);
  start.cb = sizeof start;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &start, &process)) return 2;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  tell(out, "after");
  return (int)code;
}
