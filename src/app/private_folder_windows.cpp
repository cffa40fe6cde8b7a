#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <string>

#include "app/private_folder.h"
#include "store/file_system.h"

// The folder is held by a handle that shares no right to delete: while it is open no one can rename or
// remove the folder.
struct PrivateFolder::Held {
  std::wstring file;
  HANDLE folder = INVALID_HANDLE_VALUE;
  std::wstring path;  // the folder's, ending in a backslash
  std::wstring left;  // the working directory that the folder replaced
};

namespace {

int last_error() { return errno_of(GetLastError()); }

std::wstring current_directory() {
  std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
  path.resize(GetCurrentDirectoryW(DWORD(path.size()), path.data()));
  return path;
}

}  // namespace

PrivateFolder::PrivateFolder(const char* file) : held_(std::make_unique<Held>()) {
  Held& held = *held_;
  for (const char* c = file; *c; ++c) held.file += wchar_t(*c);  // ASCII
  held.left = current_directory();
  wchar_t temporary[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temporary);  // ends in a backslash
  if (held.left.empty() || length == 0 || length > MAX_PATH) {
    error_ = length > MAX_PATH ? ENAMETOOLONG : last_error();
    return;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[32];
    std::swprintf(name, 32, L"qingtong-xlsx-%08lx%04x", GetTickCount(),
                  unsigned(GetCurrentProcessId() + attempt) & 0xffff);
    std::wstring path = std::wstring(temporary, length) + name;
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      held.path = path + L'\\';
      break;
    }
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      // A temporary folder that is a file is told as what it is, not as a path that leads nowhere.
      DWORD found = GetFileAttributesW(std::wstring(temporary, length - 1).c_str());
      bool a_file = error == ERROR_PATH_NOT_FOUND && found != INVALID_FILE_ATTRIBUTES &&
                    !(found & FILE_ATTRIBUTE_DIRECTORY);
      error_ = a_file ? ENOTDIR : errno_of(error);
      return;
    }
  }
  if (held.path.empty()) {
    error_ = EEXIST;
    return;
  }
  held.folder =
      CreateFileW(held.path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (held.folder == INVALID_HANDLE_VALUE || !SetCurrentDirectoryW(held.path.c_str())) error_ = last_error();
}

PrivateFolder::~PrivateFolder() {
  const Held& held = *held_;
  if (!held.left.empty()) SetCurrentDirectoryW(held.left.c_str());
  if (held.path.empty()) return;
  DeleteFileW((held.path + held.file).c_str());
  if (held.folder != INVALID_HANDLE_VALUE) CloseHandle(held.folder);
  RemoveDirectoryW(held.path.c_str());
}

int PrivateFolder::read_file(std::string& bytes) const {
  HANDLE file = CreateFileW((held_->path + held_->file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  char buffer[65536];
  DWORD got = 0;
  BOOL read = TRUE;
  while ((read = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
  int error = read ? 0 : last_error();
  CloseHandle(file);
  return error;
}
