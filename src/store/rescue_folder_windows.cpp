/*
 * Takes the user's folder from the environment and returns it ending in a separator, or empty when
 * it names no folder.
 */
#include <windows.h>

#include <string>
#include <string_view>

#include "store/file_system.h"
#include "store/store_file.h"
#include "text/codec.h"

// The user's profile folder, which belongs to the user alone.
std::string rescue_folder() {
  wchar_t profile[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH * 2);
  // For too small a buffer the call returns the size needed, which would run past the array below.
  if (n == 0 || n >= MAX_PATH * 2) return {};
  std::string folder;
  utf16_to_gbk(std::wstring_view(profile, n), folder);
  FileStatus status;
  if (file_system().status(folder, status, true) != 0 || status.kind != FileStatus::directory) return {};
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}
