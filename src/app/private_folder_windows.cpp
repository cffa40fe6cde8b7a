#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <string>

#include "app/private_folder.h"

namespace {

bool ascii(const std::wstring& text) {
  for (wchar_t c : text)
    if (c >= 0x80) return false;
  return true;
}

// The folder's path in ASCII: as it is, or its short 8.3 form where the long one is not ASCII.
bool ascii_path(const std::wstring& folder, std::string& path) {
  std::wstring named = folder;
  if (!ascii(named)) {
    wchar_t short_form[MAX_PATH];
    DWORD length = GetShortPathNameW(folder.c_str(), short_form, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    named.assign(short_form, length);
    if (!ascii(named)) return false;
  }
  path.assign(named.begin(), named.end());
  return true;
}

}  // namespace

PrivateFolder::PrivateFolder() {
  wchar_t temporary[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temporary);  // ends in a backslash
  if (length == 0 || length > MAX_PATH) {
    error_ = ENOENT;
    return;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[32];
    std::swprintf(name, 32, L"qingtong-xlsx-%08lx%04x", GetTickCount(),
                  unsigned(GetCurrentProcessId() + attempt) & 0xffff);
    std::wstring folder = std::wstring(temporary, length) + name;
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      error_ = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
      return;
    }
    if (!ascii_path(folder, path_)) {
      RemoveDirectoryW(folder.c_str());
      error_ = EINVAL;
      return;
    }
    path_ += '\\';
    return;
  }
  error_ = EEXIST;
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::wstring folder(path_.begin(), path_.end());
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") DeleteFileW((folder + name).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}
