// The media a register is kept on, for tests: a small image mounted through FUSE as a USB stick's FAT or
// exFAT or a Windows disk's NTFS, or a network folder through sshfs to an sshd of the fixture's own on
// 127.0.0.1. Free of any test framework: a medium that cannot be had says why, for the test to skip with.
// Needs root, /dev/fuse and the tools that scripts/setup.sh installs for the tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

enum class MediumKind { fat, exfat, ntfs, sshfs };

constexpr MediumKind kAllMedia[] = {MediumKind::fat, MediumKind::exfat, MediumKind::ntfs, MediumKind::sshfs};

// "FAT", "exFAT", "NTFS", "sshfs": for the test's trace.
const char* medium_name(MediumKind kind);

// A fresh, empty medium mounted on a folder for the life of the object. Whatever happens, the destructor
// unmounts it, frees its loop device, stops its server and removes its image, keys and logs.
class Medium {
 public:
  // Mounts the medium on `mount_point`, an existing empty folder (a test's TempDir, declared before the
  // medium, so that the medium is gone before the folder is removed).
  Medium(MediumKind kind, const std::string& mount_point);
  ~Medium();
  Medium(const Medium&) = delete;
  Medium& operator=(const Medium&) = delete;

  // Empty once mounted; otherwise why the medium cannot be had here (a tool, /dev/fuse or a loop device
  // missing, a mount refused), for GTEST_SKIP.
  const std::string& unavailable() const { return unavailable_; }
  // The fixture's own folder (image, keys, logs): gone once the medium is.
  const std::string& folder() const { return work_; }

  // sshfs: the folder that the server shares, as the server's own side sees it (no mount's cache between).
  const std::string& shared_folder() const { return shared_; }
  // sshfs: mounts the shared folder once more on `another` (an existing empty folder), as a second computer
  // reaches the same share; unmounted with the medium. Returns "" or why it could not be mounted.
  std::string mount_again(const std::string& another);

  // Kills the medium's file-system process, as pulling a stick out leaves the mount: every call on it
  // fails (ENOTCONN) until put_back.
  void pull_out();
  // Mounts the same image (or share) again on the same folder, as a stick put back is; the dead mount is
  // detached first. Returns "" or why it could not be mounted.
  std::string put_back();

 private:
  struct Mount {
    std::string point;
    pid_t process = -1;  // the FUSE process, run in the foreground
  };
  std::string prepare();  // the image, the loop device or the server
  std::string mount(const std::string& point);
  std::string start_server();
  void unmount(Mount& m);
  void start_keeper();
  // Tells the keeper of a mount ("mount POINT") or a process ("pid PID WORD", WORD in its arguments).
  void leave_for_keeper(const std::string& what, const std::string& arg, const std::string& name);

  MediumKind kind_;
  std::string mount_point_;
  std::string unavailable_;
  std::string work_;                  // the fixture's own folder: image, keys, configuration, logs
  std::string image_;                 // FAT, exFAT, NTFS
  std::string device_;                // exFAT: the loop device over the image
  std::vector<std::string> devices_;  // exFAT: those of the mounts before a put_back, freed at the end
  std::string shared_;                // sshfs
  int port_ = 0;
  pid_t server_ = -1;
  std::vector<Mount> mounts_;  // the first is the medium's own
  pid_t keeper_ = -1;          // takes the medium down if the test ends without its destructor
  int keeper_pipe_ = -1;
};
