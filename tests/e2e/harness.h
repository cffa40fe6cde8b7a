// Running the real program: through pipes for exact transcripts, under a pseudo-terminal for what only a
// terminal shows. Texts here are UTF-8, as the program shows them in the C locale; store files are GBK.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

std::string gbk(std::string_view utf8);
// UTF-8 of GBK text, GB18030's four-byte sequences included.
std::string utf8(std::string_view gbk);
// UTF-8 text as a UTF-16 file with its byte-order mark: little-endian, as Notepad saves "Unicode", or
// big-endian.
std::string utf16_file(std::string_view utf8, bool big_endian = false);

// True when the tests run the Windows program under Wine (QINGTONG_WINDOWS_PROGRAM names it): its output
// reaches them as UTF-8 with LF line ends, like the Linux program's, once every CR LF has been checked;
// the export's data is left as it is.
bool testing_windows_program();

// The command that the program's hints tell its user to type: qingtong, or qingtong.exe on Windows.
std::string typed_command();

// The hidden file beside the store file that names the program holding the register's lock.
constexpr char kLockFile[] = ".xsxxk.txt.lock";

// A text file's content with its CR LF line ends as LF; a file that mixes the two fails the test.
std::string as_lf_file(const std::string& text, std::string_view name);

// A fresh working directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view content) const;
  // Fails the test when the file is missing. For the Windows program, CR LF line ends read as LF.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  // Every entry but . and .., sorted.
  std::vector<std::string> names() const;
  // Each of those entries as "NAME=BYTES", its bytes as they are: to show that a run wrote nothing.
  std::vector<std::string> contents() const;

 private:
  std::string path_;
};

// A record as a test models it, its texts in UTF-8; a table of them is the store file that holds it.
struct StoreRecord {
  long num;
  std::string name, sex;
  int age;
  std::string birth, addr, tel, mail;
};
using StoreTable = std::vector<StoreRecord>;

// The record, or the table, in the store file's eight-line form, GBK.
std::string record(const StoreRecord& r);
std::string store_text(const StoreTable& table);

struct Result {
  std::string out;  // standard output
  std::string err;  // standard error
  int exit_code = -1;
  int signal = 0;  // the signal that ended it, if one did
};

// Environment of a run: LC_ALL=C, TERM=xterm, PATH, HOME=/nonexistent and the sanitizers' exit code, with
// `extra`
// ("NAME=value") added or overriding. A run that ends with a sanitizer report fails the test.
std::vector<std::string> environment(const std::vector<std::string>& extra = {});

// Runs the program in `dir` with `input` on a pipe as standard input; a run that hangs is killed and fails
// the test. `in_child` runs in the child just before the program starts (to set a limit,
// a signal's disposition or a user).
Result run_piped(const TempDir& dir, std::string_view input, const std::vector<std::string>& extra_env = {},
                 const std::function<void()>& in_child = {});

// Runs the program as run_piped does, with the command-line `options` after its name.
Result run_with_options(const TempDir& dir, const std::vector<std::string>& options,
                        std::string_view input = {}, const std::vector<std::string>& extra_env = {},
                        const std::function<void()>& in_child = {});

// Runs the program as run_with_options does, started by `wrapper` (a tracer and its arguments, before the
// program's path), which is to end as the program does; the sanitizers' leak checker is off, since it
// does not work under ptrace.
Result run_under(const TempDir& dir, const std::vector<std::string>& wrapper,
                 const std::vector<std::string>& options, std::string_view input = {},
                 const std::vector<std::string>& extra_env = {}, const std::function<void()>& in_child = {});

// The program's screens, as a test expects them.
extern const std::string kMainMenu;      // after the clearing, up to the prompt
extern const std::string kPressKey;      // after every choice
extern const std::string kListHead;      // the listing's two head lines, before the first row
extern const std::string kCountBox;      // adding: how many records
extern const std::string kFieldPrompts;  // adding: the eight prompts of a record, side by side without echo
extern const std::string kMoreBox;       // adding: add more?, up to its prompt
extern const std::string kDeleteMenu;    // deleting: the menu up to its prompt
extern const std::string kAllLost;       // the end of a run where neither file could be written

// What a terminal shows besides the text.
extern const std::string kClear;          // cursor home, erase screen
extern const std::string kOwnColors;      // the terminal's own colours back
extern const std::string kMenuPrompt;     // the main menu's prompt, where the program waits
extern const std::string kPressKeyShown;  // the key wait's line, with the terminal's line end

// A terminal window's size.
struct Window {
  unsigned short lines, columns;
};
constexpr Window kLargeWindow{30, 100};  // room for the main menu and a listing row
constexpr Window kCommonWindow{24, 80};

// The program under a pseudo-terminal.
class PtySession {
 public:
  // With `options`, the program runs with those command-line options.
  explicit PtySession(const TempDir& dir, const std::vector<std::string>& extra_env = {},
                      const std::function<void()>& in_child = {}, Window window = kLargeWindow,
                      const std::vector<std::string>& options = {});
  ~PtySession();
  void send(std::string_view bytes);
  // Reads until `marker` has arrived, returning what came since the last read up to the marker's end (the
  // rest stays for the next read); fails the test after `timeout_ms` without it.
  std::string read_until(std::string_view marker, int timeout_ms = 60000);
  // Reads what arrives within `ms` milliseconds.
  std::string read_for(int ms);
  // Reads everything the program shows until it has ended and its terminal is closed; fails the test
  // after `timeout_ms` without that end.
  std::string read_to_end(int timeout_ms = 60000);
  // The mode of the terminal's slave side, as the program sees it.
  termios mode() const;
  // The mode as the program found it, before it started.
  termios mode_as_found() const;
  // The window takes a new size, which the system tells the program with SIGWINCH.
  void resize(Window window);
  // Waits for the program to end and returns its wait status; fails the test after `timeout_ms`.
  int wait(int timeout_ms = 60000);
  // From the main menu's prompt: types 0, answers the key wait that follows, and waits for the end.
  int leave();
  pid_t pid() const { return pid_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string slave_name_;
  termios found_{};
  std::string pending_;  // arrived after the marker of the last read_until
  bool reaped_ = false;
};

// The mode in which the program edits a typed line: `found` without the kernel's line editing and echo,
// signals kept.
termios editing_mode(termios found);

// What the shell command `command` writes to standard output.
std::string output_of(const std::string& command);

// Polls `condition` until it holds, for at most `timeout_ms`, a guard that a loaded machine never reaches;
// returns whether it held.
bool eventually(const std::function<bool()>& condition, int timeout_ms = 60000);

// The state letter of the process `pid` as the system tells it ('T' stopped, 'S' asleep); '?' without one.
char state_of(pid_t pid);
// Polls until the process `pid` is in `state`, as eventually does.
bool becomes(pid_t pid, char state);

// Text with each "\n" as "\r\n": the Windows program's text files, and program text as the terminal
// shows it.
std::string with_crlf(std::string_view text);
inline std::string on_terminal(std::string_view text) { return with_crlf(text); }

// Starts the program in `dir` with `input` on a pipe as standard input, written whole before it starts, and
// its output thrown away; returns its pid for the caller to signal and reap.
pid_t start_piped(const TempDir& dir, std::string_view input, const std::vector<std::string>& extra_env = {});

// The user nobody, as whom a test runs the program where root would pass every permission bit.
constexpr uid_t kNobody = 65534;
// Called in the child (in_child): a write that would make a file larger than `bytes` fails part-way, as
// on a disk that fills (SIGXFSZ ignored, so that the write reports it).
void limit_file_size(size_t bytes);

// A tmpfs of a few kilobytes, filled, mounted over the folder `path` (made if need be) while it stands:
// a disk with no room left. Nothing is mounted where the tests may not mount (mounted() is then false).
class FullDisk {
 public:
  explicit FullDisk(const std::string& path);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Called in the child (in_child): the program then runs as nobody.
void become_nobody();
// False where the tests cannot run the program as another user (say so and skip).
bool can_become_nobody();

// Whether `err` is the refusal of a start while a program of this computer that `user` runs holds the
// register's lock: it names the user, this computer (in any letter case) and a time of start.
bool refused_by_running(const std::string& err, const std::string& user);

// Waits until the lock file in `folder` names the program that holds it, which writes its lines there
// just after its first screen; false when it never does.
bool lock_file_named(const std::string& folder);

// A user of the machine for the tests that another user's hands take part in, made with useradd the first
// time (without a home); empty where it cannot be had (not root, no useradd).
struct TestUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  explicit operator bool() const { return uid != 0; }
};
TestUser test_user(const char* name);
// Called in the child (in_child): the program then runs as `user`.
std::function<void()> become(const TestUser& user);
// Does `act` as `user`, in a child process that has become the user; false when it failed (exit code).
bool as_user(const TestUser& user, const std::function<bool()>& act);
