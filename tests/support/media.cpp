#include "support/media.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/files.h"

namespace {

constexpr auto kGuard = std::chrono::seconds(60);  // for a mount or a server on a loaded machine
constexpr char kImageSize[] = "16M";

std::string find_tool(const std::string& name) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::istringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
  return "";
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// The last line a tool wrote to its log, to name why it failed.
std::string last_line(const std::string& log) {
  std::string text = read_file(log);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

// Starts `argv` (its first word a tool found by name) with standard input from /dev/null and its output
// appended to `log`; -1 when the tool is missing.
pid_t start(const std::vector<std::string>& argv, const std::string& log) {
  std::string tool = find_tool(argv[0]);
  if (tool.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args[0] = tool.data();
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    setsid();  // a signal meant for the test does not reach the mount's process
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Waits for `pid` to end within the guard (killed after it); its exit code, or -1.
int finish(pid_t pid) {
  auto until = std::chrono::steady_clock::now() + kGuard;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `argv` to its end: "" or why it failed. Its output goes to `log`, read back into `output` if asked.
std::string run(const std::vector<std::string>& argv, const std::string& log, std::string* output = nullptr) {
  close(open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  pid_t pid = start(argv, log);
  if (pid < 0) return argv[0] + " is not installed";
  if (finish(pid) != 0) return argv[0] + " failed: " + last_line(log);
  if (output) {
    *output = read_file(log);
    while (!output->empty() && output->back() == '\n') output->pop_back();
  }
  return "";
}

bool is_mount_point(const std::string& point) {
  struct stat here {
  }, parent{};
  return stat(point.c_str(), &here) == 0 && stat((point + "/..").c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

// Stops `pid` and reaps it, asking first, then insisting.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (finish(pid) == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
  }
}

// The keeper: a shell in a session of its own that waits for the end of its standard input, the pipe
// whose other end only the test holds, and then, unless the destructor said "done", takes down whatever the
// medium's list still names (the processes whose arguments still name the medium, then the mounts), frees the
// loop devices over the image and removes the fixture's folder. A test killed midway runs no destructor; the
// keeper still ends.
constexpr char kKeeper[] = R"(while read -r line; do [ "$line" = done ] && exit 0; done
cd / || exit 1
touch "$1/leftovers"
while read -r what arg name; do
  [ "$what" = pid ] && tr '\0' ' ' <"/proc/$arg/cmdline" 2>/dev/null | grep -qF -- "$name" && kill -9 "$arg"
done <"$1/leftovers"
while read -r what arg name; do [ "$what" = mount ] && umount -l "$arg" 2>/dev/null; done <"$1/leftovers"
for loop in /sys/block/loop*; do
  case $(cat "$loop/loop/backing_file" 2>/dev/null) in "$1"/*) losetup -d "/dev/${loop##*/}" ;; esac
done
rm -rf -- "$1")";

int free_port() {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(sock);
  return port;
}

bool accepts(int port) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  bool connected = connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(sock);
  return connected;
}

}  // namespace

const char* medium_name(MediumKind kind) {
  switch (kind) {
    case MediumKind::fat: return "FAT";
    case MediumKind::exfat: return "exFAT";
    case MediumKind::ntfs: return "NTFS";
    case MediumKind::sshfs: return "sshfs";
  }
  return "?";
}

Medium::Medium(MediumKind kind, const std::string& mount_point) : kind_(kind), mount_point_(mount_point) {
  char name[] = "/tmp/qingtong-medium-XXXXXX";
  if (geteuid() != 0) {
    unavailable_ = "mounting a medium needs root";
    return;
  }
  if (int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC); fuse < 0) {
    unavailable_ = std::string("/dev/fuse cannot be opened: ") + strerror(errno);
    return;
  } else {
    close(fuse);
  }
  if (!mkdtemp(name)) {
    unavailable_ = std::string("no folder for the medium: ") + strerror(errno);
    return;
  }
  work_ = name;
  start_keeper();
  unavailable_ = prepare();
  if (unavailable_.empty()) unavailable_ = mount(mount_point_);
}

Medium::~Medium() {
  for (auto m = mounts_.rbegin(); m != mounts_.rend(); ++m) unmount(*m);
  devices_.push_back(device_);
  for (const std::string& device : devices_)
    if (!device.empty()) run({"losetup", "-d", device}, work_ + "/losetup.log");
  stop(server_);
  if (!work_.empty()) remove_tree(work_);  // the image, the shared folder, the keys
  if (keeper_ > 0) {
    if (write(keeper_pipe_, "done\n", 5) < 0) {
      // it ended already: nothing is left to take down
    }
    close(keeper_pipe_);
    finish(keeper_);
  }
}

void Medium::start_keeper() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  keeper_ = fork();
  if (keeper_ == 0) {
    int out = open("/dev/null", O_WRONLY);
    dup2(ends[0], 0);
    dup2(out, 1);
    dup2(out, 2);
    setsid();
    execl("/bin/sh", "sh", "-c", kKeeper, "keeper", work_.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  keeper_pipe_ = ends[1];
}

void Medium::leave_for_keeper(const std::string& what, const std::string& arg, const std::string& name) {
  std::ofstream(work_ + "/leftovers", std::ios::app) << what << ' ' << arg << ' ' << name << '\n';
}

std::string Medium::prepare() {
  std::string log = work_ + "/prepare.log";
  if (kind_ == MediumKind::sshfs) return start_server();
  image_ = work_ + "/image";
  if (std::string failed = run({"truncate", "-s", kImageSize, image_}, log); !failed.empty()) return failed;
  switch (kind_) {
    case MediumKind::fat: return run({"mkfs.vfat", image_}, log);
    case MediumKind::ntfs: return run({"mkntfs", "-F", "-q", "-f", image_}, log);
    case MediumKind::exfat: {
      if (access("/dev/loop-control", F_OK) != 0) return "no loop devices (/dev/loop-control is missing)";
      if (std::string failed = run({"mkfs.exfat", image_}, log); !failed.empty()) return failed;
      return run({"losetup", "-f", "--show", image_}, log, &device_);
    }
    case MediumKind::sshfs: break;
  }
  return "";
}

std::string Medium::start_server() {
  for (const char* tool : {"sshd", "ssh-keygen", "sshfs"})
    if (find_tool(tool).empty()) return std::string(tool) + " is not installed";
  shared_ = work_ + "/shared";
  mkdir(shared_.c_str(), 0777);
  std::string log = work_ + "/keys.log";
  for (const char* key : {"host_key", "user_key"})
    if (std::string failed =
            run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", work_ + "/" + key}, log);
        !failed.empty())
      return failed;
  mkdir("/run/sshd", 0755);  // the server's empty privilege-separation folder, which it insists on
  for (int tries = 0; tries < 5 && server_ < 0; ++tries) {
    port_ = free_port();
    std::string config = work_ + "/sshd_config";
    std::ofstream(config) << "ListenAddress 127.0.0.1\nPort " << port_ << "\nHostKey " << work_
                          << "/host_key\nAuthorizedKeysFile " << work_ << "/user_key.pub\n"
                          << "PermitRootLogin prohibit-password\nAllowUsers root@127.0.0.1\n"
                             "PasswordAuthentication no\nKbdInteractiveAuthentication no\nUsePAM no\n"
                             "StrictModes no\nPidFile none\nSubsystem sftp internal-sftp\n";
    std::string server_log = work_ + "/sshd.log";
    server_ = start({"sshd", "-D", "-e", "-f", config}, server_log);
    if (server_ > 0) leave_for_keeper("pid", std::to_string(server_), config);
    auto until = std::chrono::steady_clock::now() + kGuard;
    while (!accepts(port_)) {
      if (waitpid(server_, nullptr, WNOHANG) != 0) {  // the port was taken meanwhile: another
        server_ = -1;
        break;
      }
      if (std::chrono::steady_clock::now() > until) return "sshd did not listen: " + last_line(server_log);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (server_ < 0 && tries == 4) return "sshd did not start: " + last_line(server_log);
  }
  return "";
}

std::string Medium::mount(const std::string& point) {
  std::vector<std::string> argv;
  switch (kind_) {
    case MediumKind::fat: argv = {"fusefat", "-f", "-o", "rw+", image_, point}; break;
    case MediumKind::exfat: argv = {"mount.exfat-fuse", "-d", device_, point}; break;
    case MediumKind::ntfs: argv = {"ntfs-3g", "-o", "no_detach", image_, point}; break;
    case MediumKind::sshfs:
      argv = {"sshfs",
              "-f",
              "-F",
              "/dev/null",
              "-p",
              std::to_string(port_),
              "-o",
              "IdentityFile=" + work_ + "/user_key,IdentitiesOnly=yes,BatchMode=yes," +
                  "StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null",
              "root@127.0.0.1:" + shared_,
              point};
      break;
  }
  std::string log = work_ + "/mount-" + std::to_string(mounts_.size()) + ".log";
  leave_for_keeper("mount", point, "");
  pid_t process = start(argv, log);
  if (process < 0) return argv[0] + " is not installed";
  leave_for_keeper("pid", std::to_string(process), point);
  auto until = std::chrono::steady_clock::now() + kGuard;
  while (!is_mount_point(point)) {
    if (waitpid(process, nullptr, WNOHANG) != 0) return argv[0] + " failed: " + last_line(log);
    if (std::chrono::steady_clock::now() > until) {
      stop(process);
      return argv[0] + " did not mount: " + last_line(log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  mounts_.push_back({point, process});
  return "";
}

void Medium::unmount(Mount& m) {
  if (m.process < 0) return;
  // A mount still in use (a program of the test killed while it held the folder) is detached lazily.
  if (umount2(m.point.c_str(), 0) != 0) umount2(m.point.c_str(), MNT_DETACH);
  stop(m.process);
  m.process = -1;
}

std::string Medium::mount_again(const std::string& another) {
  if (kind_ != MediumKind::sshfs || !unavailable_.empty()) return "only a mounted share can be mounted again";
  return mount(another);
}

void Medium::pull_out() {
  if (mounts_.empty() || mounts_[0].process < 0) return;
  kill(mounts_[0].process, SIGKILL);
  waitpid(mounts_[0].process, nullptr, 0);
  mounts_[0].process = 0;  // the dead mount stays until put_back or the end
}

std::string Medium::put_back() {
  if (mounts_.empty()) return "the medium was never mounted";
  umount2(mount_point_.c_str(), MNT_DETACH);  // a program may still hold the dead mount's folder
  mounts_.erase(mounts_.begin());
  if (kind_ == MediumKind::exfat) {
    // The dead mount keeps its device while anything holds it: the image goes back on a device of its own.
    devices_.push_back(device_);
    if (std::string failed = run({"losetup", "-f", "--show", image_}, work_ + "/losetup.log", &device_);
        !failed.empty())
      return failed;
  }
  std::string failed = mount(mount_point_);
  if (failed.empty())
    std::rotate(mounts_.begin(), mounts_.end() - 1, mounts_.end());  // the medium's own first
  return failed;
}
