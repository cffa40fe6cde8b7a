/*
 * Runs the built program as a child process and gives the tests what it showed and how it ended. A
 * run goes either through pipes, where run_under feeds the whole input and collects the output, or
 * at a pseudo-terminal, where PtySession lets a test type and read in turns. Both prepare the
 * environment with environment() and finish in exec_program, and both call program() before the
 * fork. When the tests are for the Windows program, piped text is converted on its way in and out,
 * so that expectations stay in UTF-8 with LF. The rest supplies folders, store records, expected
 * screens, and children with other users or limits.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/files.h"

namespace {

// A failed conversion fails the test but does not stop it; the caller goes on with whatever is in
// the result.
std::string convert(std::string_view text, const char* to, const char* from) {
  std::string result;
  EXPECT_TRUE(convert_text(text, to, from, result)) << "cannot convert " << text;
  return result;
}

// Builds the null-terminated array that execve takes. The pointers lead into the given strings, so
// the vector must outlive the result and not change after this call.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// A folder that only its owner may enter (as /root is) keeps the built program from a run as another
// user: that run gets a copy in a folder open to all, made once.
bool reachable_by_all(const std::string& path) {
  // Looks at the parent folders and not at the file itself: for /root/build/qingtong it checks
  // /root and /root/build. The search starts at 1 to pass over the leading slash. One folder
  // without the execute bit for others is enough for false.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    struct stat st {};
    if (stat(path.substr(0, slash).c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// The path is worked out at the first call and kept. That call has to happen before a fork: a
// child calling it first would make a copy of its own, which the parent knows nothing of and would
// not remove.
const std::string& program() {
  static const std::string path = [] {
    std::string built = QINGTONG_BINARY;
    if (reachable_by_all(built)) return built;
    static TempDir copy;  // goes with the test process
    std::string copied = copy.file("qingtong");
    std::ifstream from(built, std::ios::binary);
    std::ofstream(copied, std::ios::binary) << from.rdbuf();
    // A file written through a stream has no execute bit, so it is set here for the owner and for
    // others.
    chmod(copied.c_str(), 0755);
    return copied;
  }();
  return path;
}

// The Windows program, when a run of the tests is for it: it then runs under Wine, in the test run's own
// prefix (WINEPREFIX, passed on).
const char* windows_program() {
  const char* exe = std::getenv("QINGTONG_WINDOWS_PROGRAM");
  return exe && *exe ? exe : nullptr;
}

constexpr char kWine[] = "/usr/lib/wine/wine64";

// What a Windows run needs of the test's own environment besides `env`. Wine takes the arguments and a
// console's characters in the Unix locale's charset: UTF-8, as the tests write them.
void add_wine_environment(std::vector<std::string>& env) {
  // The old LC_ALL is taken out first, since two entries of one name would leave it open which of
  // them counts.
  std::erase_if(env, [](const std::string& e) { return e.starts_with("LC_ALL="); });
  env.push_back("LC_ALL=C.UTF-8");
  for (const char* name : {"WINEPREFIX", "HOME"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  // Turns off Wine's own diagnostics, which would otherwise mix with the program's standard error
  // that tests compare.
  env.push_back("WINEDEBUG=-all");
}

// Runs in the forked child and does not return. The folder is entered before in_child, which may
// give up the rights needed to enter it. A failure ends in _exit, so the child runs none of the
// test process's cleanup: 126 means the folder could not be entered, 127 that the program could
// not be started.
[[noreturn]] void exec_program(const std::string& dir, std::vector<std::string> env,
                               const std::function<void()>& in_child,
                               const std::vector<std::string>& options = {},
                               const std::vector<std::string>& wrapper = {}) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (in_child) in_child();
  std::vector<std::string> args = {program()};
  if (const char* exe = windows_program()) {
    args = {kWine, exe};
    add_wine_environment(env);
  }
  // The wrapper goes in front and becomes what is executed, with the program as its argument. Its
  // first word must be a path, as execve does not search PATH.
  args.insert(args.begin(), wrapper.begin(), wrapper.end());
  args.insert(args.end(), options.begin(), options.end());
  // Taken after the last change to args and env, because inserting can move the strings that the
  // pointers lead to.
  auto argv = pointers(args);
  auto envp = pointers(env);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

using Clock = std::chrono::steady_clock;

// Only a hang outlasts this, however busy the machine: a run takes milliseconds.
constexpr std::chrono::seconds kHangGuard{100};

// The exit code that a sanitizer report ends the program with (set through the environment), so that a
// report fails the test even where the test expects the program to fail.
constexpr int kSanitizerReport = 86;

// Turns the special exit code into a test failure, even for a test that expects the program to
// fail and looks only for a nonzero code.
void expect_no_sanitizer_report(int status, const std::string& err) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerReport)
    ADD_FAILURE() << "the program ended with a sanitizer report:\n" << err;
}

// Stops at 0 because poll takes a negative timeout as "wait forever". With 0, poll still looks
// once for what is already there.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// UTF-8 of the Windows program's GBK, a character at a time as the program makes it: CP936 for one and
// two bytes (the euro sign is 0x80 there), GB18030 for four.
std::string windows_text(std::string_view gbk) {
  std::string text;
  for (size_t at = 0; at < gbk.size();) {
    auto c = static_cast<unsigned char>(gbk[at]);
    // A digit as second byte marks a four-byte GB18030 character, since the second byte of a
    // two-byte one is 0x40 or higher. So 95 32 82 36 is taken as four bytes.
    size_t length = c < 0x80 ? 1 : at + 1 < gbk.size() && gbk[at + 1] >= '0' && gbk[at + 1] <= '9' ? 4 : 2;
    // 0x80 is a whole character by itself and starts no pair, whatever byte follows it.
    if (c == 0x80 || length == 1) length = 1;
    std::string character;
    if (length == 1 && c < 0x80) {
      text += gbk[at++];
      continue;
    }
    const char* from = length == 4 ? "GB18030" : "CP936";
    // A character that cannot be converted fails the test, yet the position still moves on, so the
    // loop ends even on broken output.
    EXPECT_TRUE(convert_text(gbk.substr(at, length), "UTF-8", from, character))
        << "the Windows program wrote no character at byte " << at;
    text += character;
    at += length;
  }
  return text;
}

// The Windows program's text through a pipe, GBK with CR LF line ends, as the tests expect it: UTF-8 with
// LF. A line end without its CR fails the test.
std::string from_windows(const std::string& text, const char* what) {
  std::string lf;
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only in front of LF: "a\r\nb" becomes "a\nb", while a CR elsewhere stays and
    // shows up in the comparison. Working on the GBK bytes is possible because neither CR nor LF
    // occurs inside a multi-byte character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      ADD_FAILURE() << what << ": a line ends in LF alone, at byte " << i << ":\n" << windows_text(text);
      return windows_text(text);
    }
    lf += text[i];
  }
  return windows_text(lf);
}

// Typed text as it reaches the Windows program through a pipe: GBK (GB18030 for what GBK lacks) with
// CR LF line ends. A byte that is no UTF-8 character goes as 0xFF, which is no GBK character either.
std::string to_windows(std::string_view typed) {
  std::string text;
  for (size_t at = 0; at < typed.size();) {
    auto c = static_cast<unsigned char>(typed[at]);
    // The length comes from the UTF-8 lead byte. 0 stands for a byte that cannot start a
    // character, such as a continuation byte, and leads to the 0xFF below.
    size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
    std::string character;
    // CP936 is tried first so that the euro sign goes in as the single byte 0x80; GB18030 takes
    // what is left. If both refuse, only one byte is used up, and the continuation bytes after it
    // become 0xFF one by one.
    if (length > 1 && at + length <= typed.size() &&
        (convert_text(typed.substr(at, length), "CP936", "UTF-8", character) ||
         convert_text(typed.substr(at, length), "GB18030", "UTF-8", character))) {
      text += character;
      at += length;
      continue;
    }
    if (typed[at] == '\n') text += '\r';
    text += c < 0x80 ? typed[at] : '\xff';
    ++at;
  }
  return text;
}

}  // namespace

bool testing_windows_program() { return windows_program() != nullptr; }

std::string typed_command() { return testing_windows_program() ? "qingtong.exe" : "qingtong"; }

std::string gbk(std::string_view text) { return convert(text, "CP936", "UTF-8"); }
// Decodes as GB18030 so that four-byte characters come through as well. It is not an exact reverse
// of gbk(): the euro sign that gbk() writes as 0x80 is not accepted here.
std::string utf8(std::string_view text) { return convert(text, "UTF-8", "GB18030"); }
std::string utf16_file(std::string_view text, bool big_endian) {
  // The byte order mark is put in front by hand, because the charsets named with LE or BE do not
  // write one.
  return (big_endian ? "\xFE\xFF" : "\xFF\xFE") +
         convert(text, big_endian ? "UTF-16BE" : "UTF-16LE", "UTF-8");
}

TempDir::TempDir() {
  char name[] = "/tmp/qingtong-test-XXXXXX";
  path_ = mkdtemp(name);
  // mkdtemp makes the folder for its owner alone. A separate chmod is used because, unlike a mode
  // given at creation, it is not cut down by the umask.
  chmod(path_.c_str(), 0777);  // open to an unprivileged user too
}

TempDir::~TempDir() { remove_tree(path_); }

void TempDir::write(std::string_view name, std::string_view content) const {
  // The stream has the same name as the method, hence this->file to reach the method.
  std::ofstream file(this->file(name), std::ios::binary | std::ios::trunc);
  file.write(content.data(), content.size());
  ASSERT_TRUE(file.good()) << "cannot write " << name;
}

// A missing file fails the test and reads as empty text. For the Windows program CR LF comes back
// as LF, so tests needing the exact bytes use contents().
std::string TempDir::read(std::string_view name) const {
  std::ifstream file(this->file(name), std::ios::binary);
  EXPECT_TRUE(file.good()) << name << " is missing";
  std::ostringstream content;
  content << file.rdbuf();
  return testing_windows_program() ? as_lf_file(content.str(), name) : content.str();
}

std::string as_lf_file(const std::string& text, std::string_view name) {
  std::string lf;
  size_t lines = 0, crlf = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') ++lines;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++crlf;
      continue;
    }
    lf += text[i];
  }
  // Either each LF has its CR or none has: "a\r\nb\n" counts two lines but one CR LF, and fails.
  EXPECT_TRUE(crlf == 0 || crlf == lines) << name << " mixes CR LF and LF line ends";
  return lf;
}

bool TempDir::exists(std::string_view name) const {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even if its target is gone.
  return lstat(file(name).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> result;
  if (DIR* dir = opendir(path_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") result.push_back(name);
    }
    closedir(dir);
  }
  // readdir gives no fixed order, so the names are sorted to make lists comparable. Names
  // beginning with a dot, such as the lock file's, are included.
  std::sort(result.begin(), result.end());
  return result;
}

// A picture of the folder for comparing before and after: sorted names, each with its raw bytes
// and line ends untouched. An entry that cannot be read appears with nothing behind the equals
// sign.
std::vector<std::string> TempDir::contents() const {
  std::vector<std::string> files;
  for (const std::string& name : names()) {
    std::ifstream file(this->file(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    files.push_back(name + "=" + bytes.str());
  }
  return files;
}

// Builds the store format: eight lines per record, in GBK, with a line end after the last one too,
// so records can be joined by simple addition.
std::string record(const StoreRecord& r) {
  std::ostringstream text;
  text << r.num << '\n'
       << r.name << '\n'
       << r.sex << '\n'
       << r.age << '\n'
       << r.birth << '\n'
       << r.addr << '\n'
       << r.tel << '\n'
       << r.mail << '\n';
  return gbk(text.str());
}

// Starts from a fixed list instead of the tester's own environment, so that a run does not depend
// on who starts it. Each extra setting must have the form NAME=value.
std::vector<std::string> environment(const std::vector<std::string>& extra) {
  std::string sanitizer_options = "exitcode=" + std::to_string(kSanitizerReport);
  std::vector<std::string> env = {"LC_ALL=C", "TERM=xterm", "PATH=/usr/bin:/bin",
                                  "ASAN_OPTIONS=" + sanitizer_options, "UBSAN_OPTIONS=" + sanitizer_options};
  // A run that writes a rescue copy writes it where a test points HOME, never in the home of whoever runs
  // the tests (Wine keeps its own profile folder).
  if (!testing_windows_program()) env.push_back("HOME=/nonexistent");
  for (const auto& setting : extra) {
    // The equals sign stays in the name so that HOME= does not match a longer name beginning with
    // HOME. A plain setting replaces the default, while ASAN_OPTIONS=detect_leaks=0 is joined on
    // and gives ASAN_OPTIONS=exitcode=86:detect_leaks=0.
    std::string name = setting.substr(0, setting.find('=') + 1);
    auto same =
        std::find_if(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(name); });
    // A sanitizer's options are added to the exit code that tells its report, not put in its place.
    if (same != env.end() && name.ends_with("SAN_OPTIONS="))
      *same += ":" + setting.substr(name.size());
    else if (same != env.end())
      *same = setting;
    else
      env.push_back(setting);
  }
  return env;
}

Result run_piped(const TempDir& dir, std::string_view input, const std::vector<std::string>& extra_env,
                 const std::function<void()>& in_child) {
  return run_with_options(dir, {}, input, extra_env, in_child);
}

Result run_with_options(const TempDir& dir, const std::vector<std::string>& options, std::string_view typed,
                        const std::vector<std::string>& extra_env, const std::function<void()>& in_child) {
  return run_under(dir, {}, options, typed, extra_env, in_child);
}

// Starts the program, then serves its three pipes from one poll loop until it has closed both
// outputs. Writing the whole input first could block for good: the program may be waiting for its
// full output pipe to be emptied while the test waits for room in the input.
Result run_under(const TempDir& dir, const std::vector<std::string>& wrapper,
                 const std::vector<std::string>& options, std::string_view typed,
                 const std::vector<std::string>& extra_env, const std::function<void()>& in_child) {
  const std::string windows_input = testing_windows_program() ? to_windows(typed) : "";
  // Only a view, so windows_input has to stay alive as long as it is used.
  std::string_view input = testing_windows_program() ? windows_input : typed;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
  program();  // any copy is made before the fork
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The originals are closed once copied to 0, 1 and 2. If the child kept in[1], it would hold
    // its own input open and wait for an end that never comes.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // The parent ignores SIGPIPE further down, and an ignored signal stays ignored across fork and
    // exec. From the second run on, the program would otherwise start with it ignored.
    signal(SIGPIPE, SIG_DFL);
    std::vector<std::string> extra = extra_env;
    if (!wrapper.empty())  // a tracer: the leak checker does not work under ptrace
      extra.insert(extra.begin(), "ASAN_OPTIONS=detect_leaks=0");
    std::vector<std::string> env = environment(extra);
    exec_program(dir.path(), env, in_child, options, wrapper);
  }
  // The parent gives up the child's ends; with its own copy of out[1] open, reading out[0] would
  // never reach the end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  signal(SIGPIPE, SIG_IGN);  // the program may end before it has read all its input
  Result result;
  size_t written = 0;
  // Output, errors, and the input still to be written; a closed one is -1, which poll passes over.
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  auto close_fd = [](pollfd& fd) {
    close(fd.fd);
    fd.fd = -1;
  };
  // With nothing to send, the program must meet the end of its input at once.
  if (input.empty()) close_fd(fds[2]);
  auto deadline = Clock::now() + kHangGuard;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // The deadline covers the whole run, not each wait. After the kill the code below still
    // collects the child, so the result shows the signal along with the output so far.
    if (poll(fds, 3, ms_left(deadline)) == 0) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the program hangs: it has not ended for " << kHangGuard.count()
                    << " seconds; output so far:\n"
                    << result.out;
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      // A hang-up is also a reason to read: output may still be in the pipe, and only a read that
      // returns nothing closes the entry.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0)
        texts[i]->append(buffer, n);
      else
        close_fd(fds[i]);
    }
    if (fds[2].fd >= 0 && fds[2].revents) {
      ssize_t n = ::write(fds[2].fd, input.data() + written, input.size() - written);
      if (n > 0) written += n;
      // Closing tells the program that its input has ended. A failed write, as when the program is
      // already gone, gives up the rest without failing the test.
      if (n < 0 || written == input.size()) close_fd(fds[2]);
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  expect_no_sanitizer_report(status, result.err);
  // A normal end sets exit_code and a signal sets signal; the other field keeps its initial value,
  // so a crash cannot be taken for an exit code.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (testing_windows_program()) {
    bool exported = std::find(options.begin(), options.end(), "--export") != options.end() ||
                    std::find(options.begin(), options.end(), "--export=csv") != options.end();
    if (!exported) result.out = from_windows(result.out, "standard output");  // the export is UTF-8 data
    result.err = from_windows(result.err, "standard error");
  }
  return result;
}

// Screens here have LF line ends, as they come through a pipe. The prompt ends without a line end,
// so the next output follows directly.
const std::string kMainMenu =
    "\n\n"
    "     |==========================================|\n"
    "     |                                          |\n"
    "     |         欢迎使用青桐名册登记平台         |\n"
    "     |                                          |\n"
    "     |==========================================|\n"
    "     |                                          |\n"
    "     |              云岚科技书院                |\n"
    "     |                                          |\n"
    "     |          请选择你要进行的操作            |\n"
    "     |                                          |\n"
    "     |==========================================|\n"
    "     |                                          |\n"
    "     |          1:帮助        2:添加信息        |\n"
    "     |                                          |\n"
    "     |          3:修改信息    4:删除信息        |\n"
    "     |                                          |\n"
    "     |          5:查询信息    6:显示所有信息    |\n"
    "     |                                          |\n"
    "     |          7.排序        8.退出            |\n"
    "     |                                          |\n"
    "     |               2019.1.05                  |\n"
    "     |==========================================|\n"
    "\n\n   请输入您的选择: ";
const std::string kAllLost =
    "\n保存失败：xsxxk.txt 和 newstudk.txt 都未能写入，上次保存以后的改动将随程序结束而丢失。";
const std::string kPressKey = "\n\n按任意键继续！\n";
const std::string kListHead =
    " 学号  | 姓名   | 性别 | 年龄 | 出生年月 | 地址   |  电话号码   |  mail\n"
    "       |        |      |      |          |        |             |     \n ";

const std::string kCountBox =
    "     ****************************\n"
    "     *                          *\n"
    "     *                          *\n"
    "     *     请输入添加个数n:     *\n"
    "     *                          *\n"
    "     *                          *\n"
    "     ****************************\n";
// The eight prompts stand directly one after another because answers sent through a pipe are not
// echoed between them.
const std::string kFieldPrompts = "学号：名字：性别：年龄：出生日期：地址：电话号码：mail：";
const std::string kMoreBox =
    "     |==========================|\n"
    "     |                          |\n"
    "     |       是否继续增加？     |\n"
    "     |                          |\n"
    "     |     1.是         2.否    |\n"
    "     |                          |\n"
    "     |==========================|\n"
    "  请选择1-2：";
const std::string kDeleteMenu =
    "     |===========================|\n"
    "     |          删除方式         |\n"
    "     |              |            |\n"
    "     |    1:学号    |   2:姓名   |\n"
    "     |              |            |\n"
    "     |===========================|\n"
    "请选择删除的类型1-2：";

// Moves the cursor to the top left, then erases the screen.
const std::string kClear = "\x1b[H\x1b[2J";
const std::string kOwnColors = "\x1b[0m";
const std::string kMenuPrompt = "请输入您的选择: ";
// For terminal sessions, where a line end arrives as CR LF. kPressKey is the form for pipes, and
// read_until would not find it on a terminal.
const std::string kPressKeyShown = "按任意键继续！\r\n";

// The window size is set when the terminal is opened, so the program sees it from its first
// moment.
PtySession::PtySession(const TempDir& dir, const std::vector<std::string>& extra_env,
                       const std::function<void()>& in_child, Window window,
                       const std::vector<std::string>& options) {
  program();  // any copy is made before the fork
  winsize size{window.lines, window.columns, 0, 0};
  int slave = -1;
  EXPECT_EQ(openpty(&master_, &slave, nullptr, nullptr, &size), 0);
  tcgetattr(slave, &found_);  // before the program can change it
  pid_ = fork();
  if (pid_ == 0) {
    close(master_);
    // Starts a new session, makes the terminal its controlling one and connects it to 0, 1 and 2.
    // Key presses that raise signals then reach the program and not the test.
    if (login_tty(slave) != 0) _exit(127);
    exec_program(dir.path(), environment(extra_env), in_child, options);
  }
  // With this end still open in the test, a read from the master would not notice that the program
  // has ended, which read_to_end relies on.
  close(slave);
  slave_name_ = ptsname(master_);
}

PtySession::~PtySession() {
  // After wait() the process number may already belong to another process, so it must not be
  // signalled again.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

void PtySession::send(std::string_view bytes) {
  ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// Returns the text up to and including the marker and keeps what came after it for the next read.
// Reading "ab>cd" until ">" gives "ab>" and leaves "cd" in pending_.
std::string PtySession::read_until(std::string_view marker, int timeout_ms) {
  std::string got = std::move(pending_);
  pending_.clear();
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t found;
  // Searches the collected text and not just the newest piece, since a marker may arrive split
  // over two reads.
  while ((found = got.find(marker)) == std::string::npos) {
    pollfd fd{master_, POLLIN, 0};
    char buffer[4096];
    ssize_t n = poll(&fd, 1, ms_left(deadline)) == 1 ? ::read(master_, buffer, sizeof buffer) : 0;
    if (n <= 0) {
      ADD_FAILURE() << "no \"" << marker << "\" on the terminal; it showed:\n" << got;
      return got;
    }
    got.append(buffer, n);
  }
  // The remainder must be saved before the resize cuts it off.
  pending_ = got.substr(found + marker.size());
  got.resize(found + marker.size());
  return got;
}

// Collects for the given time and never fails the test, which suits checks that something is not
// shown. It returns early only when the terminal can no longer be read.
std::string PtySession::read_for(int ms) {
  std::string got = std::move(pending_);
  pending_.clear();
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  pollfd fd{master_, POLLIN, 0};
  char buffer[4096];
  ssize_t n;
  while (poll(&fd, 1, ms_left(deadline)) == 1 && (n = ::read(master_, buffer, sizeof buffer)) > 0)
    got.append(buffer, n);
  return got;
}

std::string PtySession::read_to_end(int timeout_ms) {
  std::string got = std::move(pending_);
  pending_.clear();
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pollfd fd{master_, POLLIN, 0};
    char buffer[4096];
    if (poll(&fd, 1, ms_left(deadline)) != 1) {
      ADD_FAILURE() << "the program did not end; its terminal showed:\n" << got;
      return got;
    }
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    // On Linux the read fails once the other side is closed, so an error here is the normal end
    // and not a fault.
    if (n <= 0) return got;  // every end of the terminal's other side is closed
    got.append(buffer, n);
  }
}

termios PtySession::mode() const {
  termios mode{};
  // Opened by name because the constructor closed the test's own end. The settings belong to the
  // terminal, so this shows what the program has set; O_NOCTTY keeps it from becoming the test's
  // controlling terminal.
  int fd = open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(tcgetattr(fd, &mode), 0);
  close(fd);
  return mode;
}

termios PtySession::mode_as_found() const { return found_; }

void PtySession::resize(Window window) {
  winsize size{window.lines, window.columns, 0, 0};
  // A changed size also makes the kernel send SIGWINCH to the terminal's foreground processes, so
  // the program hears of it.
  EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
}

// The mode expected while a line is edited, derived from the mode found at the start. Keys arrive
// one by one without echo, and a read waits for at least one byte with no time limit. Other flags
// stay as found, so Ctrl+C still raises its signal.
termios editing_mode(termios found) {
  found.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  found.c_cc[VMIN] = 1;
  found.c_cc[VTIME] = 0;
  return found;
}

// Must be called at the main menu, and fits an end with a single key wait. It returns the raw wait
// status, which is 0 only for a normal exit with code 0.
int PtySession::leave() {
  send("0\n");
  read_until(kPressKeyShown);
  send("k");
  return wait();
}

int PtySession::wait(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) != pid_) {
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end";
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    // What is read here is thrown away, so a test must read the text it needs before calling
    // wait().
    read_for(10);  // keep the terminal drained so that the program never blocks writing
  }
  reaped_ = true;
  return status;
}

// The condition is tried before the clock is looked at, so it is checked at least once even with a
// timeout of 0.
bool eventually(const std::function<bool()>& condition, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Runs the command through the shell and returns its standard output alone. The exit status is
// dropped, and a command that cannot be started gives empty text.
std::string output_of(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

char state_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(file, line);
  // In "12 (a) b) S 1" the last parenthesis ends the name, and the state letter stands two places
  // after it. A process that is gone has no such file, which gives '?'.
  size_t after_name = line.rfind(')');  // a name may hold spaces and parentheses
  return after_name == std::string::npos || after_name + 2 >= line.size() ? '?' : line[after_name + 2];
}

bool becomes(pid_t pid, char state) {
  return eventually([=] { return state_of(pid) == state; });
}

// Expects LF alone: a CR LF already in the text would become CR CR LF.
std::string with_crlf(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Returns while the program is still running, so the caller must wait for it. The input is written
// in full before the fork and its end closed, so no one has to feed it; unlike in run_under, it
// goes in unconverted.
pid_t start_piped(const TempDir& dir, std::string_view input, const std::vector<std::string>& extra_env) {
  int in[2];
  if (pipe(in) != 0) std::abort();
  fcntl(in[1], F_SETFL, O_NONBLOCK);  // an input that outgrows the pipe fails the test instead of hanging it
  // The pipe has to be enlarged before the write, which would otherwise stop at its capacity.
  if (fcntl(in[1], F_GETPIPE_SZ) < ssize_t(input.size())) fcntl(in[1], F_SETPIPE_SZ, int(input.size()));
  EXPECT_EQ(::write(in[1], input.data(), input.size()), ssize_t(input.size())) << "the input outgrows a pipe";
  close(in[1]);
  program();  // any copy is made before the fork
  pid_t pid = fork();
  if (pid == 0) {
    int nowhere = open("/dev/null", O_WRONLY);
    dup2(in[0], 0);
    dup2(nowhere, 1);
    dup2(nowhere, 2);
    close(in[0]);
    close(nowhere);
    exec_program(dir.path(), environment(extra_env), {});
  }
  close(in[0]);
  return pid;
}

std::string store_text(const StoreTable& table) {
  std::string text;
  for (const StoreRecord& r : table) text += record(r);
  return text;
}

// Root passes every permission bit, so what only an ordinary user meets is tried as nobody.
void become_nobody() {
  if (getuid() != 0) return;
  // The user id goes last: once root is given up, changing the groups would be refused. Exit code
  // 125 tells this failure from those of exec_program.
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
}

// Tried in a child because the change cannot be undone in the test process. An ordinary user needs
// no change, so the answer is then true.
bool can_become_nobody() {
  pid_t pid = fork();
  if (pid == 0) {
    become_nobody();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

FullDisk::FullDisk(const std::string& path) : path_(path) {
  mkdir(path.c_str(), 0777);
  // Mounting needs privileges. If it fails, mounted_ stays false and the folder is an ordinary
  // one.
  mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=8k") == 0;
  if (!mounted_) return;
  std::ofstream filler(path + "/filler", std::ios::binary);
  // Offers 16 KiB to a disk of 8 KiB and stops at the first failure. The flush after each KiB
  // sends the data out at once, so the stream learns that the disk is full.
  for (int i = 0; i < 16 && filler; ++i) filler << std::string(1024, 'x') << std::flush;
}

FullDisk::~FullDisk() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

void limit_file_size(size_t bytes) {
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
  // With the signal ignored, a write beyond the limit fails with an error instead of killing the
  // program. Both settings survive exec, so this belongs in in_child; in the test process it would
  // limit the tests too.
  signal(SIGXFSZ, SIG_IGN);
}

bool refused_by_running(const std::string& err, const std::string& user) {
  const std::string head = "青桐名册登记平台已在此目录中运行（用户 " + user + "，计算机 ";
  const std::string tail = " 起），请先退出另一个程序，再重新启动。\n";
  if (!err.starts_with(head) || !err.ends_with(tail)) return false;
  std::string rest = err.substr(head.size(), err.size() - head.size() - tail.size());
  char host[256] = "";
  gethostname(host, sizeof host);
  size_t comma = rest.find("，");
  // The host must match in full up to the comma, regardless of case. With head and tail cut off,
  // "pc，2026-12-25 08:30" leaves "pc" for this comparison and 16 characters for the time.
  if (comma == std::string::npos ||
      !std::equal(rest.begin(), rest.begin() + long(comma), host, host + std::strlen(host),
                  [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
    return false;
  std::string since = rest.substr(comma + std::string("，").size());
  return since.size() == 16 && since[4] == '-' && since[13] == ':';  // 2026-12-25 08:30
}

bool lock_file_named(const std::string& folder) {
  return eventually([&] {
    // Read by the system's calls: a FUSE medium may refuse a read while the program writes.
    std::string content;
    int fd = open((folder + "/" + kLockFile).c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[4096];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0) content.append(chunk, size_t(n));
    if (fd >= 0) close(fd);
    // Waits for complete content: the line end after the since line shows that the file was not
    // caught half written.
    return content.find("\nsince ") != std::string::npos && content.ends_with('\n');
  });
}

TestUser test_user(const char* name) {
  TestUser user;
  if (getuid() != 0) return user;
  auto lookup = [&] {
    // The values are taken over at once because getpwnam returns storage that a later call may
    // overwrite.
    if (passwd* entry = getpwnam(name)) user = {name, entry->pw_uid, entry->pw_gid};
  };
  lookup();
  if (user) return user;
  pid_t pid = fork();
  if (pid == 0) {
    int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, 1);
    dup2(nowhere, 2);
    execl("/usr/sbin/useradd", "useradd", "--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin",
          name, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // This second lookup decides, not the exit status of useradd. A user that could not be made
  // leaves the result empty, as does a test process that is not root.
  lookup();  // another test may have made it meanwhile
  return user;
}

std::function<void()> become(const TestUser& user) {
  // Holds a copy of the user, since the function is called later, in the child.
  return [user] {
    if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(125);
  };
}

bool as_user(const TestUser& user, const std::function<bool()>& act) {
  pid_t pid = fork();
  if (pid == 0) {
    become(user)();
    // Only the yes or no comes back through the exit code. Variables that act changes, and test
    // failures it records, stay in the child and are lost.
    _exit(act() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
