#include <windows.h>
// after windows.h, which it needs
#include <bcrypt.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "store/file_system.h"
#include "text/codec.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The seam holds the system's HANDLE as an integer, which it is: the cast only gives its type back.
HANDLE handle_of(FileSystem::Handle file) {
  return reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr)
}

int error_unless(bool done) { return done ? 0 : errno_of(GetLastError()); }

// The program's names are GBK, as all its text, converted by the codec and never by the ANSI code page: a
// name from the wide command line comes back as it was given, whatever the system's code page.
std::wstring wide(const std::string& gbk) {
  std::wstring name;
  gbk_to_utf16(gbk, name);
  return name;
}

// Windows keeps no permission bits of the kind the store copies; read-only stands for their lack of w.
FileStatus status_of(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status;
  DWORD attributes = info.dwFileAttributes;
  status.kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? FileStatus::directory : FileStatus::regular;
  status.mode = attributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
  status.device = info.dwVolumeSerialNumber;
  status.inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status.links = info.nNumberOfLinks;
  status.modified =
      int64_t((uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime) *
      100;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) status.kind = FileStatus::symbolic_link;
  return status;
}

// What an open handle is: a device or pipe is no regular file.
int status_of_handle(HANDLE file, FileStatus& st) {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    st = {};
    st.kind = FileStatus::other;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return errno_of(GetLastError());
  st = status_of(info);
  return 0;
}

// A folder that the program holds: open without FILE_SHARE_DELETE, so that no one can rename or remove it
// while it is held, and its full path, which therefore goes on naming it.
struct HeldFolder {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring path;  // ends in a backslash
};
std::vector<HeldFolder> held_folders;  // a folder's Handle is its index

const std::wstring& held_path(FileSystem::Handle folder) { return held_folders[size_t(folder)].path; }

std::wstring path_in(FileSystem::Handle folder, const std::string& name) {
  return held_path(folder) + wide(name);
}

// The status of what `path` names, or with `itself` of the name itself, a reparse point not followed.
int status_of_path(const std::wstring& path, FileStatus& st, bool itself) {
  st = {};
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE file = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
    // A file that cannot be opened even for its attributes still has them.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return errno_of(error);
    BY_HANDLE_FILE_INFORMATION info{};
    info.dwFileAttributes = data.dwFileAttributes;
    st = status_of(info);
    return 0;
  }
  int error = status_of_handle(file, st);
  CloseHandle(file);
  return error;
}

// The lock file just opened, or the error of its opening: a program of the old kind, which opened it with
// no sharing, holds it.
int opened_lock(HANDLE opened, FileSystem::Handle& file, FileStatus& st) {
  if (opened == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  if (int error = status_of_handle(opened, st)) {
    CloseHandle(opened);
    return error;
  }
  file = reinterpret_cast<FileSystem::Handle>(opened);
  return 0;
}

// The root of the volume that holds the folder ("C:\\", "\\\\server\\share\\").
int volume_root(FileSystem::Handle folder, std::wstring& root) {
  root.assign(MAX_PATH * 4, L'\0');
  if (!GetVolumePathNameW(held_path(folder).c_str(), root.data(), DWORD(root.size())))
    return errno_of(GetLastError());
  root.resize(root.find(L'\0'));
  return 0;
}

// The program's own temporary files (a leading dot, as on POSIX, where the dot hides them) carry the
// hidden attribute, and lose it before they take a name of the user's: under Wine a hidden file renamed
// or replaced into place would make the register itself hidden.
bool temporary(const std::string& name) { return !name.empty() && name[0] == '.'; }

void set_hidden(const std::wstring& path, bool hidden) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || bool(attributes & FILE_ATTRIBUTE_HIDDEN) == hidden) return;
  SetFileAttributesW(path.c_str(),
                     hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~FILE_ATTRIBUTE_HIDDEN);
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class WindowsFileSystem final : public FileSystem {
 public:
  // Links are not followed here: a name is the file it names.
  int status(const std::string& path, FileStatus& st, bool) override {
    return status_of_path(wide(path), st, false);
  }

  int read_link(const std::string&, std::string&) override { return EINVAL; }

  int open_to_read(const std::string& path, Handle& file, FileStatus& st) override {
    HANDLE opened = CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    if (int error = status_of_handle(opened, st)) {
      CloseHandle(opened);
      return error;
    }
    file = reinterpret_cast<Handle>(opened);
    return 0;
  }

  int read(Handle file, char* buffer, size_t size, size_t& got) override {
    DWORD n = 0;
    bool done = ReadFile(handle_of(file), buffer, DWORD(size < 0x10000 ? size : 0x10000), &n, nullptr);
    got = done ? n : 0;
    return done || GetLastError() == ERROR_BROKEN_PIPE ? 0 : errno_of(GetLastError());
  }

  // The new file is writable, as the old one was (a read-only one is never replaced).
  int set_mode(Handle, uint32_t) override { return 0; }
  int set_owner(Handle, uint32_t, uint32_t) override { return 0; }

  int write(Handle file, const char* data, size_t size) override {
    while (size > 0) {
      DWORD written = 0;
      DWORD part = DWORD(size < 0x100000 ? size : 0x100000);
      if (!WriteFile(handle_of(file), data, part, &written, nullptr)) return errno_of(GetLastError());
      if (written == 0) return ENOSPC;
      data += written;
      size -= written;
    }
    return 0;
  }

  int sync(Handle file) override { return error_unless(FlushFileBuffers(handle_of(file))); }

  int close(Handle file) override { return error_unless(CloseHandle(handle_of(file))); }

  uint32_t new_file_mode() override { return 0666; }

  int open_folder(const std::string& path, Handle& folder) override {
    std::wstring name = wide(path);
    HANDLE handle = CreateFileW(name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    std::wstring full(MAX_PATH * 4, L'\0');
    DWORD n = GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size()) {
      DWORD error = n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
      CloseHandle(handle);
      return errno_of(error);
    }
    full.resize(n);
    if (full.back() != L'\\' && full.back() != L'/') full += L'\\';
    folder = Handle(held_folders.size());
    held_folders.push_back({handle, std::move(full)});
    return 0;
  }

  int close_folder(Handle folder) override {
    HeldFolder& held = held_folders[size_t(folder)];
    bool closed = CloseHandle(held.handle);
    held = {};
    return error_unless(closed);
  }

  int status_in(Handle folder, const std::string& name, FileStatus& st) override {
    return status_of_path(path_in(folder, name), st, true);
  }

  // A reparse point is opened as itself and refused, never followed.
  int open_to_read_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) override {
    HANDLE opened =
        CreateFileW(path_in(folder, name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    int error = status_of_handle(opened, st);
    if (!error && st.kind == FileStatus::symbolic_link) error = ELOOP;
    if (error) {
      CloseHandle(opened);
      return error;
    }
    file = reinterpret_cast<Handle>(opened);
    return 0;
  }

  int create_in(Handle folder, const std::string& name, Handle& file) override {
    DWORD attributes = temporary(name) ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;
    HANDLE created = CreateFileW(path_in(folder, name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 attributes, nullptr);
    if (created == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    file = reinterpret_cast<Handle>(created);
    return 0;
  }

  // The read-only attribute is checked by name: not every file system refuses to replace such a file.
  int may_write_in(Handle folder, const std::string& name) override {
    std::wstring path = path_in(folder, name);
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return errno_of(GetLastError());
    if (attributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    CloseHandle(file);
    return 0;
  }

  int rename_in(Handle folder, const std::string& from, const std::string& to, bool replace) override {
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    std::wstring source = path_in(folder, from);
    if (!temporary(to)) set_hidden(source, false);
    return error_unless(MoveFileExW(source.c_str(), path_in(folder, to).c_str(), flags));
  }

  // ReplaceFileW with a backup name of the program's own, fresh: an existing one would be overwritten.
  // Where it fails part-way with the register's name left empty (1177, and 1176 where a system does the
  // same), the old file is moved back before the failure is told.
  int replace_in(Handle folder, const std::string& from, const std::string& to, std::string& aside) override {
    std::wstring target = path_in(folder, to), replacement = path_in(folder, from);
    std::wstring backup = path_in(folder, aside);
    if (exists(backup)) return EEXIST;
    set_hidden(replacement, false);
    if (ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
      set_hidden(backup, true);  // temporary until it is compared
      return 0;
    }
    DWORD error = GetLastError();
    switch (error) {
      case ERROR_UNABLE_TO_REMOVE_REPLACED:  // the old file could not be moved: nothing changed
      case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
      case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        if (!exists(target) && exists(backup))
          MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);  // the old file back
        return EBUSY;                   // another program holds one of the files
      default: return errno_of(error);  // ENOENT: no file has the name
    }
  }

  int link_in(Handle folder, const std::string& from, const std::string& to) override {
    return error_unless(CreateHardLinkW(path_in(folder, to).c_str(), path_in(folder, from).c_str(), nullptr));
  }

  int remove_in(Handle folder, const std::string& name) override {
    return error_unless(DeleteFileW(path_in(folder, name).c_str()));
  }

  // MOVEFILE_WRITE_THROUGH has made the rename durable before it returned.
  int sync_folder_in(Handle) override { return 0; }

  int names_in(Handle folder, std::vector<std::string>& names) override {
    names.clear();
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((held_path(folder) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
    do {
      std::wstring_view name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::string gbk;
      utf16_to_gbk(name, gbk);
      names.push_back(std::move(gbk));
    } while (FindNextFileW(search, &found));
    DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : errno_of(error);
  }

  // The lock file is hidden, and shared for reading, so that another program can read who holds it.
  int create_lock_in(Handle folder, const std::string& name, uint32_t, Handle& file,
                     FileStatus& st) override {
    return opened_lock(CreateFileW(path_in(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr),
                       file, st);
  }

  // A stale lock file with the read-only attribute (copied from a CD, marked in Explorer) loses it: the
  // attribute guards nothing here, and would keep every later start from taking the file over.
  int open_lock_in(Handle folder, const std::string& name, Handle& file, FileStatus& st) override {
    std::wstring path = path_in(folder, name);
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    constexpr DWORD kFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                kFlags, nullptr);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
      opened = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, kFlags, nullptr);
    return opened_lock(opened, file, st);
  }

  // The first byte, as the program has always locked it.
  int lock_file(Handle file) override {
    OVERLAPPED first{};
    if (LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first))
      return 0;  // it lasts as long as the file is open
    DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : errno_of(error);
  }

  // A CD is read-only, and so is a volume that says so (a write-protected stick's refuses each write
  // instead).
  int folder_medium(Handle folder, bool& network, bool& read_only) override {
    std::wstring root;
    if (int error = volume_root(folder, root)) return error;
    UINT kind = GetDriveTypeW(root.c_str());
    DWORD flags = 0;
    network = kind == DRIVE_REMOTE;
    read_only =
        kind == DRIVE_CDROM || (GetVolumeInformationByHandleW(held_folders[size_t(folder)].handle, nullptr, 0,
                                                              nullptr, nullptr, &flags, nullptr, 0) &&
                                (flags & FILE_READ_ONLY_VOLUME));
    return 0;
  }

  int random_bytes(void* buffer, size_t size) override {
    NTSTATUS status =
        BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), ULONG(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    return status >= 0 ? 0 : EIO;
  }

  uint32_t user_id() override { return 0; }

  // The folder's path as the system finds it from the handle, without the \\?\ of the long form.
  int folder_path(Handle folder, std::string& path) override {
    std::wstring full(MAX_PATH * 4, L'\0');
    DWORD n = GetFinalPathNameByHandleW(held_folders[size_t(folder)].handle, full.data(), DWORD(full.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= full.size()) return n == 0 ? errno_of(GetLastError()) : ENAMETOOLONG;
    full.resize(n);
    if (full.starts_with(L"\\\\?\\UNC\\"))
      full.replace(0, 8, L"\\\\");
    else if (full.starts_with(L"\\\\?\\"))
      full.erase(0, 4);
    path.clear();
    utf16_to_gbk(std::wstring_view(full), path);
    return 0;
  }

  int working_folder(std::string& path) override {
    std::wstring full(MAX_PATH * 4, L'\0');
    DWORD n = GetCurrentDirectoryW(DWORD(full.size()), full.data());
    if (n == 0 || n >= full.size()) return n == 0 ? errno_of(GetLastError()) : ENAMETOOLONG;
    full.resize(n);
    path.clear();
    utf16_to_gbk(std::wstring_view(full), path);
    return 0;
  }
};

}  // namespace

int errno_of(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return EBUSY;  // another program has the file open
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    case ERROR_DIRECTORY: return EISDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return ENOSYS;
    // The medium is gone: a stick pulled out, a network folder cut off (Wine: a device that does not work).
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_FILE_INVALID:
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR: return ENODEV;
    default: return EIO;
  }
}

FileSystem& platform_file_system() {
  static WindowsFileSystem calls;
  return calls;
}
