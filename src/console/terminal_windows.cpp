#include <windows.h>

// Its declarations need those of windows.h before them.
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/encoding.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "console/window_rules.h"
#include "text/codec.h"

namespace {

constexpr wchar_t kEndOfInput = 0x1a;  // Ctrl-Z at the start of a line, as the C run-time takes it

// One end of the program's standard streams: a console, or a pipe or file that carries GBK bytes.
struct Stream {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool console = false;
  DWORD mode = 0;  // the console's mode at the start
};

Stream in, screen_out, errors;
bool colors = false;  // the screens set the console's colors: it is a console, and NO_COLOR is unset
WORD original_colors = 0;
volatile LONG colors_changed = 0;
volatile LONG mode_changed = 0;
volatile LONG way_out = 0;       // the control event that asked the run to end, plus one
volatile LONG finishing = 0;     // the run goes on to its end whatever control event comes
HANDLE way_out_event = nullptr;  // set with it, for the waits to see
HANDLE main_thread = nullptr;    // whose blocking read the event breaks
bool pending_cr = false;         // a pipe's read ended in CR; its LF may come with the next one
bool unread_text = false;        // written to the console since the user last typed or pressed a key
volatile LONG size_changed = 0;
COORD original_buffer{};  // the console's size at the start, when the program changed it
SMALL_RECT original_window{};

constexpr char kPressKeyToClose[] = "\n\n按任意键关闭窗口";

bool ending() { return way_out != 0; }

// A console is told apart by its mode: a redirected handle has none.
Stream stream_of(DWORD which) {
  Stream stream;
  stream.handle = GetStdHandle(which);
  stream.console = stream.handle != INVALID_HANDLE_VALUE && stream.handle != nullptr &&
                   GetConsoleMode(stream.handle, &stream.mode);
  return stream;
}

bool write_bytes(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    DWORD part = DWORD(size < 0x10000 ? size : 0x10000);
    if (!WriteFile(handle, data, part, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Line ends and blanks alone are nothing to read.
bool has_text(const std::wstring& text) { return text.find_first_not_of(L" \t\r\n") != std::wstring::npos; }

bool write_wide(HANDLE handle, const std::wstring& text) {
  if (has_text(text)) unread_text = true;
  for (size_t at = 0; at < text.size();) {
    DWORD written = 0;
    DWORD part = DWORD(text.size() - at < 8192 ? text.size() - at : 8192);
    if (!WriteConsoleW(handle, text.data() + at, part, &written, nullptr) || written == 0) return false;
    at += written;
  }
  return true;
}

// GBK text to a console as its characters, or elsewhere as GBK bytes whose lines end in CR LF, as a
// text-mode stream of a Windows console program writes them.
bool write_text(const Stream& stream, const char* gbk, size_t size) {
  if (stream.console) {
    std::wstring wide;
    gbk_to_utf16({gbk, size}, wide);
    return write_wide(stream.handle, wide);
  }
  std::string bytes;
  bytes.reserve(size + size / 16);
  for (size_t i = 0; i < size; ++i) {
    if (gbk[i] == '\n') bytes += '\r';
    bytes += gbk[i];
  }
  return write_bytes(stream.handle, bytes.data(), bytes.size());
}

// Every cell of the console's buffer, and the attributes (colors) it writes in now.
bool buffer_cells(DWORD& cells, WORD& attributes) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen_out.handle, &info)) return false;
  cells = DWORD(info.dwSize.X) * DWORD(info.dwSize.Y);
  attributes = info.wAttributes;
  return true;
}

// The colors of the whole console, as the color command sets them: every cell, and what comes after.
void color_console(WORD attributes) {
  DWORD cells, done;
  WORD now;
  if (!buffer_cells(cells, now)) return;
  SetConsoleTextAttribute(screen_out.handle, attributes);
  FillConsoleOutputAttribute(screen_out.handle, attributes, cells, COORD{0, 0}, &done);
}

void give_mode_back() {
  if (InterlockedExchange(&mode_changed, 0)) SetConsoleMode(in.handle, in.mode);
}

WindowSize size_of(SMALL_RECT window) {
  return {window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

// The console's old size, its window where the cursor is now, so that the last screen stays in sight.
void give_size_back() {
  CONSOLE_SCREEN_BUFFER_INFO now;
  if (!InterlockedExchange(&size_changed, 0) || !GetConsoleScreenBufferInfo(screen_out.handle, &now)) return;
  WindowSize old = size_of(original_window);
  SHORT top = now.srWindow.Top;
  if (top > original_buffer.Y - old.lines) top = SHORT(original_buffer.Y - old.lines);
  if (top < 0) top = 0;
  // The window first, since a buffer is never made smaller than its window.
  SMALL_RECT window{0, top, SHORT(old.columns - 1), SHORT(top + old.lines - 1)};
  SetConsoleWindowInfo(screen_out.handle, TRUE, &window);
  SetConsoleScreenBufferSize(screen_out.handle, original_buffer);
}

// At the end of the run, on the main thread (the control handler only asks the run to end): the mode,
// size and colors that the console had at the start.
void restore_console() {
  give_mode_back();
  give_size_back();
  if (InterlockedExchange(&colors_changed, 0)) color_console(original_colors);
}

// A window that closes with the program keeps what it shows last until a key is pressed.
void wait_if_window_closes() {
  DWORD ids[2];
  Closing closing{GetConsoleProcessList(ids, 2), in.console, unread_text, ending()};
  if (!waits_before_closing(closing)) return;
  const Stream& console = screen_out.console ? screen_out : errors;
  write_text(console, kPressKeyToClose, sizeof kPressKeyToClose - 1);
  wait_key();
}

void end_of_run() {
  flush();
  wait_if_window_closes();
  restore_console();
}

// How long the system waits for a program whose window is closed before it ends it, less a margin.
constexpr DWORD kCloseGraceMs = 4500;

// Ctrl-C, Ctrl-Break, the closing of the window, a log-off: as the way-out signals on Linux, the run is
// only asked to end. The read or key wait of the main thread then ends as at the end of input, every
// screen leaves its own way (what the table holds is saved), and end_by_signal_if_asked gives the console
// back and ends the process. For a closing window the system ends the process when this returns, so it
// waits for that end instead.
BOOL WINAPI on_control(DWORD event) {
  bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (interrupt && finishing) return TRUE;
  InterlockedCompareExchange(&way_out, LONG(event) + 1, 0);
  SetEvent(way_out_event);
  CancelSynchronousIo(main_thread);  // a read from a pipe that would block
  if (interrupt) return TRUE;
  Sleep(kCloseGraceMs);
  return TRUE;
}

// A modifier alone is no key press, as for _getch.
bool is_modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL;
}

// Drops each CR that stands before an LF, so that the reads see lines as on Linux.
void drop_cr_before_lf(std::string& text) {
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
  text.resize(kept);
}

// One line typed at the console, as GBK; empty at the end of input.
std::string read_console(size_t room) {
  // A UTF-16 unit gives at most four bytes of GBK.
  wchar_t typed[1024];
  DWORD units = DWORD(room / 4 < std::size(typed) ? room / 4 : std::size(typed));
  DWORD n = 0;
  while (!ending() && !ReadConsoleW(in.handle, typed, units, &n, nullptr)) {
    if (GetLastError() != ERROR_OPERATION_ABORTED) return {};
    // Ctrl-C breaks the read before its handler runs, on another thread: a moment tells which it was.
    WaitForSingleObject(way_out_event, 1000);
  }
  if (ending()) return {};
  if (n == 0 || typed[0] == kEndOfInput) return {};
  std::string text;
  utf16_to_gbk(std::wstring_view(typed, n), text);
  drop_cr_before_lf(text);
  return text;
}

// The console edits a typed line itself (arrows, Home, End, whole characters, its history) and echoes
// it, whatever mode the program was started with; Ctrl-C stays Ctrl-C, and no key comes as an escape
// sequence.
void take_line_editing() {
  DWORD editing = (in.mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT) &
                  ~DWORD(ENABLE_VIRTUAL_TERMINAL_INPUT);
  if (editing == in.mode) return;
  mode_changed = 1;
  SetConsoleMode(in.handle, editing);
}

// What a pipe or file brings, with its CR LF as LF; empty at the end of input.
std::string read_file(size_t room) {
  std::string text = pending_cr ? "\r" : "";
  pending_cr = false;
  char bytes[4096];
  DWORD n = 0;
  DWORD wanted = DWORD(room - text.size() < sizeof bytes ? room - text.size() : sizeof bytes);
  while (!ending() && ReadFile(in.handle, bytes, wanted, &n, nullptr) && n > 0) {
    text.append(bytes, n);
    if (text.back() != '\r') break;
    if (text.size() > 1) {
      text.pop_back();
      pending_cr = true;
      break;
    }
    wanted = 1;  // a CR alone: its LF decides what it is
  }
  drop_cr_before_lf(text);
  return text;
}

}  // namespace

void init_terminal() {
  init_encoding();
  in = stream_of(STD_INPUT_HANDLE);
  screen_out = stream_of(STD_OUTPUT_HANDLE);
  errors = stream_of(STD_ERROR_HANDLE);
  DWORD cells;
  colors = screen_out.console && !env_set("NO_COLOR") && buffer_cells(cells, original_colors);
  std::atexit(end_of_run);
  way_out_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(on_control, TRUE);
}

void end_by_signal_if_asked() {
  if (!ending()) return;
  end_of_run();
  ExitProcess(STATUS_CONTROL_C_EXIT);  // the end of a program that Ctrl-C ended, as the system gives it
}

void fit_window(int columns, int lines) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!screen_out.console || !GetConsoleScreenBufferInfo(screen_out.handle, &info)) return;
  COORD largest = GetLargestConsoleWindowSize(screen_out.handle);
  ConsoleSize now{size_of(info.srWindow), {info.dwSize.X, info.dwSize.Y}, {largest.X, largest.Y}};
  ConsoleSize to = fitted(now, {columns, lines});
  if (to.window == now.window) return;
  original_buffer = info.dwSize;
  original_window = info.srWindow;
  size_changed = 1;
  // The buffer first, since a window never reaches past it. Where the window cannot be set (Windows
  // Terminal), all is given back, and the small-window line tells the size.
  SHORT top = info.srWindow.Top;
  if (top > to.buffer.lines - to.window.lines) top = SHORT(to.buffer.lines - to.window.lines);
  SMALL_RECT window{0, top, SHORT(to.window.columns - 1), SHORT(top + to.window.lines - 1)};
  if (!SetConsoleScreenBufferSize(screen_out.handle,
                                  COORD{SHORT(to.buffer.columns), SHORT(to.buffer.lines)}) ||
      !SetConsoleWindowInfo(screen_out.handle, TRUE, &window))
    give_size_back();
}

bool window_size(int& columns, int& lines) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!screen_out.console || !GetConsoleScreenBufferInfo(screen_out.handle, &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  lines = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

char** terminal_arguments(int count, char** arguments) {
  int wide_count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wide_count);
  if (!wide || wide_count != count) return arguments;
  static std::vector<std::string> texts(count);
  static std::vector<char*> pointers(count + 1);
  for (int i = 0; i < count; ++i) {
    utf16_to_gbk(std::wstring_view(wide[i]), texts[i]);
    pointers[i] = texts[i].data();
  }
  LocalFree(wide);
  return pointers.data();
}

bool flush() {
  std::string& pending = pending_screen();
  bool written = write_text(screen_out, pending.data(), pending.size());
  screen_written(pending.size());
  pending.clear();
  return written;
}

bool write_out(const char* data, size_t size) {
  if (!screen_out.console) return write_bytes(screen_out.handle, data, size);
  // Data is UTF-8 (the export): a console shows it as its characters.
  std::wstring wide;
  utf8_to_utf16(std::string_view(data, size), wide);
  return write_wide(screen_out.handle, wide);
}

void out_error(const char* gbk) { write_text(errors, gbk, std::strlen(gbk)); }

void clear_screen() {
  if (!screen_out.console) return;
  flush();  // what came before goes first, to be cleared
  DWORD cells, done;
  WORD attributes;
  if (!buffer_cells(cells, attributes)) return;
  FillConsoleOutputCharacterW(screen_out.handle, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(screen_out.handle, attributes, cells, COORD{0, 0}, &done);
  SetConsoleCursorPosition(screen_out.handle, COORD{0, 0});
}

void set_colors(unsigned digits) {
  if (!colors) return;
  flush();
  colors_changed = 1;
  // The digits are the console's own color bits: blue 1, green 2, red 4, bright 8; the background's above.
  color_console(WORD(digits & 0xff));
}

void wait_key() {
  flush();
  if (!in.console || ending()) return;
  // Processed input stays on, so that Ctrl-C is still Ctrl-C.
  mode_changed = 1;
  SetConsoleMode(in.handle, in.mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  // The input buffer is not flushed: a key pressed as soon as the prompt shows counts. Releases (the first
  // one is often the Enter that ended the line before), mouse and focus events are passed over.
  INPUT_RECORD event;
  DWORD n = 0;
  HANDLE waits[] = {in.handle, way_out_event};
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 &&
         ReadConsoleInputW(in.handle, &event, 1, &n) && n == 1) {
    if (event.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
    if (key.bKeyDown && !is_modifier(key.wVirtualKeyCode)) break;
  }
  give_mode_back();
  unread_text = false;
}

bool typing_at_terminal() { return in.console; }

size_t read_typed(char* buffer, size_t size) {
  flush();
  if (in.console) take_line_editing();
  std::string text = in.console ? read_console(size) : read_file(size);
  give_mode_back();
  if (in.console) unread_text = false;
  return text.copy(buffer, size);  // bytes, not a C string; a read never gives more than `size`
}

long read_data(char* buffer, size_t size) {
  flush();
  if (in.console) {
    return long(read_console(size).copy(buffer, size));
  }
  if (in.handle == INVALID_HANDLE_VALUE || in.handle == nullptr) {
    errno = EBADF;
    return -1;
  }
  DWORD n = 0;
  if (ending()) return 0;
  if (ReadFile(in.handle, buffer, DWORD(size < 0x10000 ? size : 0x10000), &n, nullptr)) return long(n);
  DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || ending()) return 0;
  errno = error == ERROR_INVALID_HANDLE ? EBADF : error == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return -1;
}

bool asked_to_end() { return ending(); }

void finish_regardless() {
  InterlockedExchange(&finishing, 1);
  InterlockedExchange(&way_out, 0);
  ResetEvent(way_out_event);
}

bool output_at_terminal() { return screen_out.console; }
