// What only the Windows program does, under Wine: its console (characters, colours, clearing, the key
// wait, Ctrl-C, its size, the wait before a window of its own closes), its files' CR LF line ends, a
// read-only store file, the lock, and registers that move between it and the Linux program unchanged.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/media.h"
#include "support/second_hand.h"

namespace {

// Wine's console draws a line's trailing blanks as an erase and a cursor move, so no marker ends in one.
constexpr char kPrompt[] = "请输入您的选择:";
constexpr char kPressKeyLine[] = "按任意键继续！";
constexpr char kOriginalColors[] = "\x1b[m";  // how Wine shows the console's own colours, white on black
constexpr char kMenuColors[] = "\x1b[97m\x1b[104m";  // 0x9F: bright white on light blue
constexpr char kHelpBackground[] = "\x1b[45m";       // 0x57: white on purple
constexpr char kCursorHome[] = "\x1b[H";

// A program that ends on Ctrl-C without handling it ends with STATUS_CONTROL_C_EXIT, 0xC000013A, whose
// low byte Wine gives as the exit code.
constexpr int kControlCExit = 0x3a;

const std::string kUnsorted = record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}) +
                              record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kSorted = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                            record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});

std::string raw_file(const TempDir& dir, const char* name) {
  std::ifstream file(dir.file(name), std::ios::binary);
  EXPECT_TRUE(file.good()) << name << " is missing";
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Wine's console takes the terminal into raw mode only some time after the first screen, at times
// seconds after it; keys that came before would pass the line discipline (Enter as LF, which the console
// takes for Ctrl-J). So the terminal starts in the mode Wine gives it, signals kept.
void raw_terminal() {
  termios mode{};
  tcgetattr(STDIN_FILENO, &mode);
  mode.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  mode.c_iflag &= ~(ICRNL | IXON);
  tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

// The program on Wine's console, on a pseudo-terminal.
class ConsoleSession : public PtySession {
 public:
  explicit ConsoleSession(const TempDir& dir, const std::vector<std::string>& options = {})
      : PtySession(dir, {}, raw_terminal, kLargeWindow, options) {}
  // From the menu's prompt: types 0 and Enter, answers the key wait that follows, and waits for the end.
  int leave() {
    send("0\r");
    read_until(kPressKeyLine);
    send("k");
    return wait();
  }
};

constexpr char kCloseLine[] = "按任意键关闭窗口";
constexpr char kSmallWindow[] = "本程序的画面需要至少 88 列、27 行";

// True while the program has not ended; it is left to be reaped by the session.
bool still_running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Runs the Windows program in a console of 80 columns and 24 lines that it shares with the program that
// started it, as when started from cmd, for as long as it lives.
class InSharedConsole {
 public:
  InSharedConsole() : exe_(std::getenv("QINGTONG_WINDOWS_PROGRAM")) {
    setenv("QINGTONG_WINDOWS_PROGRAM", QINGTONG_SHARED_CONSOLE, 1);
  }
  ~InSharedConsole() { setenv("QINGTONG_WINDOWS_PROGRAM", exe_.c_str(), 1); }
  std::vector<std::string> environment() const { return {"QINGTONG_CHILD=Z:" + exe_}; }

 private:
  std::string exe_;
};

// Runs the Linux program instead of the Windows one for as long as it lives.
class LinuxProgram {
 public:
  LinuxProgram() : exe_(std::getenv("QINGTONG_WINDOWS_PROGRAM")) { unsetenv("QINGTONG_WINDOWS_PROGRAM"); }
  ~LinuxProgram() { setenv("QINGTONG_WINDOWS_PROGRAM", exe_.c_str(), 1); }

 private:
  std::string exe_;
};

TEST(WindowsConsole, ShowsTheMenuInItsColoursClearsAndTakesOneKeyWithoutEnter) {
  ASSERT_TRUE(testing_windows_program());
  TempDir dir;
  ConsoleSession pty(dir);
  std::string menu = pty.read_until(kPrompt);
  EXPECT_NE(menu.find("欢迎使用青桐名册登记平台"), std::string::npos) << menu;
  EXPECT_NE(menu.find(kMenuColors), std::string::npos) << menu;

  pty.send("1\r");
  std::string help = pty.read_until(kPressKeyLine);
  EXPECT_NE(help.find(kHelpBackground), std::string::npos) << help;
  EXPECT_NE(help.find(kCursorHome), std::string::npos) << help;
  EXPECT_NE(help.find("欢迎进入青桐名册登记平台!"), std::string::npos) << help;

  pty.send("x");  // one key, no Enter: the menu comes again, and the key is neither echoed nor typed
  std::string again = pty.read_until(kPrompt);
  EXPECT_NE(again.find("欢迎使用青桐名册登记平台"), std::string::npos) << again;
  EXPECT_EQ(again.find('x'), std::string::npos) << again;

  // The colours given back at a normal end are not checked here: Wine's console draws asynchronously and
  // may end with the program before it draws them (Ctrl-C, below, is drawn).
  int status = pty.leave();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt"}));
}

// A line is typed with the console's own editing: Left, Home and Backspace move over and erase whole
// characters, and no key enters the line as an escape sequence.
TEST(WindowsConsole, ATypedLineIsEditedByTheConsole) {
  TempDir dir;
  ConsoleSession pty(dir);
  pty.read_until(kPrompt);
  pty.send("2\r");
  pty.read_until("请输入添加个数n:");
  pty.send("1\r");
  pty.read_until("学号：");
  pty.send("7\r");
  pty.read_until("名字：");
  pty.send("A\x1b[DB\x1b[H张\x1b[F三李\x7f\r");
  pty.read_until("性别：");
  pty.send("男\r18\rb\ra\rt\rm\r");
  pty.read_until("1-2：");
  pty.send("2\r");
  pty.read_until(kPressKeyLine);
  pty.send("k");
  pty.read_until(kPrompt);
  int status = pty.leave();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), with_crlf(record({7, "张BA三", "男", 18, "b", "a", "t", "m"})));
}

TEST(WindowsConsole, CtrlCAtAReadOrAtTheKeyWaitGivesTheColoursBackAndEnds) {
  for (bool at_key_wait : {false, true}) {
    SCOPED_TRACE(at_key_wait ? "at the key wait" : "at a read");
    TempDir dir;
    ConsoleSession pty(dir);
    pty.read_until(kPrompt);
    termios before = pty.mode();
    if (at_key_wait) {
      pty.send("9\r");
      pty.read_until(kPressKeyLine);
    }
    pty.send("\x03");
    pty.read_until(kOriginalColors);
    int status = pty.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kControlCExit) << "wait status " << status;
    termios now = pty.mode();
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
  }
}

// Ctrl-C asks the run to end, as the way-out signals do on Linux: the delete screen leaves the way it does
// at the end of input, saving what it deleted, and the snapshot is written before the end.
TEST(WindowsConsole, CtrlCSavesWhatTheTableHoldsBeforeTheEnd) {
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  ConsoleSession pty(dir);
  pty.read_until(kPrompt);
  pty.send("4\r");
  pty.read_until("1-2：");
  pty.send("1\r");
  pty.read_until("学号：");
  pty.send("1002\r");
  pty.read_until("【Y/N】");
  pty.send("\x03");
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kControlCExit) << "wait status " << status;
  const std::string left =
      with_crlf(record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}));
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), left);
  EXPECT_EQ(raw_file(dir, "newstudk.txt"), left);
}

// Under Wine a program on a terminal has a console of its own, as one that was double-clicked has: a
// start refused with a line on standard error waits for a key before the window closes. Started from a
// shell that shares its console, or through pipes (the transcript tests), it does not wait.
TEST(WindowsConsole, ARefusedStartWaitsForAKeyOnlyInAConsoleOfItsOwn) {
  const std::string folder_line = "qingtong：xsxxk.txt 不是普通文件，未作任何改动。";
  for (bool another_program : {false, true}) {
    for (bool shared : {false, true}) {
      SCOPED_TRACE(std::string(another_program ? "another program runs" : "the store file is a folder") +
                   (shared ? ", in a shared console" : ", in a console of its own"));
      TempDir dir;
      std::optional<ConsoleSession> first;
      if (another_program) {
        first.emplace(dir);
        first->read_until(kPrompt);
      } else {
        ASSERT_EQ(mkdir(dir.file("xsxxk.txt").c_str(), 0755), 0);
      }
      std::optional<InSharedConsole> shell;
      if (shared) shell.emplace();
      PtySession pty(dir, shared ? shell->environment() : std::vector<std::string>{}, raw_terminal);
      pty.read_until(another_program ? "请先退出另一个程序，再重新启动。" : folder_line);
      if (shared) {
        std::string rest = pty.read_until("after:");
        EXPECT_EQ(rest.find(kCloseLine), std::string::npos) << rest;
      } else {
        pty.read_until(kCloseLine);
        pty.read_for(1500);
        EXPECT_TRUE(still_running(pty.pid())) << "the window closed without a key";
        pty.send("k");
      }
      int status = pty.wait();
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status;
      if (first) {
        first->leave();
      }
    }
  }
}

// A shell's console of 80 columns is widened for the screens while the program runs, and has its size
// back after it, however the run ends.
TEST(WindowsConsole, ASmallConsoleIsWidenedForTheRunAndGivenItsSizeBack) {
  for (bool control_c : {false, true}) {
    SCOPED_TRACE(control_c ? "Ctrl-C" : "through the menu");
    TempDir dir;
    InSharedConsole shell;
    PtySession pty(dir, shell.environment(), raw_terminal);
    pty.read_until("before: buffer 80x300 window 80x24");
    std::string menu = pty.read_until(kPrompt);
    EXPECT_EQ(menu.find(kSmallWindow), std::string::npos) << menu;
    if (control_c) {
      pty.send("\x03");
    } else {
      pty.send("0\r");
      pty.read_until(kPressKeyLine);
      pty.send("k");
    }
    pty.read_until("after: buffer 80x300 window 80x24");
    int status = pty.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (control_c ? kControlCExit : 0))
        << "wait status " << status;
  }
}

// A console that the screen cannot make larger (Wine's, as large as its terminal) keeps its size, and the
// user is told, as on Linux.
TEST(WindowsConsole, AConsoleThatCannotBeWidenedIsToldOfAtTheStart) {
  TempDir dir;
  PtySession pty(dir, {}, raw_terminal, kCommonWindow);
  pty.read_until(kSmallWindow);
  pty.read_until("当前窗口为 80 列、24 行");
  pty.read_until(kPressKeyLine);
  pty.send("k");
  pty.read_until(kPrompt);
  pty.send("0\r");
  pty.read_until(kPressKeyLine);
  pty.send("k");
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// Ctrl-C while the rows of an import are typed at the console ends the run as at the end of a session,
// and the rows typed so far are not imported.
TEST(WindowsConsole, CtrlCDuringAnImportWritesNothing) {
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  ConsoleSession pty(dir, {"--import", "csv", "-"});
  // Typed only once the terminal is raw, as a console's is: before, the terminal itself would echo the rows.
  ASSERT_TRUE(eventually([&pty] { return (pty.mode().c_lflag & ECHO) == 0; }));
  pty.send("3,王五,男,20,-,-,-,-\r4,赵六,女,21,-,-,-,-\r");
  pty.read_until("21,-,-,-,-");  // both rows echoed: the program reads at its console, however busy Wine is
  pty.send("\x03");
  int status = pty.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kControlCExit) << "wait status " << status;
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), kUnsorted);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"xsxxk.txt"});
}

TEST(WindowsFiles, TheStoreFileAndTheSnapshotEndTheirLinesInCrLf) {
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);  // LF, as the Linux program writes it
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), with_crlf(kSorted));
  EXPECT_EQ(raw_file(dir, "newstudk.txt"), with_crlf(kSorted));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt"}));
}

constexpr char kWine[] = "/usr/lib/wine/wine64";

// Runs a Windows command of Wine's in `dir`, and returns its pid for the caller to reap.
pid_t start_wine_command(const TempDir& dir, const std::string& command) {
  pid_t pid = fork();
  if (pid == 0) {
    int nowhere = open("/dev/null", O_RDWR);
    dup2(nowhere, 0);
    dup2(nowhere, 1);
    dup2(nowhere, 2);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    execl(kWine, kWine, "cmd", "/c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void run_wine_command(const TempDir& dir, const std::string& command) {
  int status = 0;
  waitpid(start_wine_command(dir, command), &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

const std::string kOnlyInSnapshot =
    "\n注意：xsxxk.txt 未能写入，上次保存以后的改动只在 newstudk.txt 中；下次启动前请用 newstudk.txt "
    "替换 xsxxk.txt，否则这些改动不会被读入。";

// A store file that cannot be replaced: each save says why in the Windows error's own terms, and the end
// of the run says that the changes are in the snapshot alone.
TEST(WindowsFiles, AStoreFileThatCannotBeReplacedSaysWhyAndWhereTheChangesAre) {
  struct Case {
    const char* what;
    std::string why;
  } cases[] = {{"read-only", "没有访问权限"}, {"held open by another program", "文件正被其他程序使用"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("xsxxk.txt", kUnsorted);
    pid_t holder = -1;
    if (c.why == "没有访问权限") {
      chmod(dir.file("xsxxk.txt").c_str(), 0444);  // Wine shows a file without w as FILE_ATTRIBUTE_READONLY
    } else {
      // A command reading from the file holds it without letting it be replaced; its output appears once it
      // does.
      holder = start_wine_command(dir, "ping -n 600 127.0.0.1 <xsxxk.txt >held.txt");
      ASSERT_TRUE(eventually([&dir] { return dir.exists("held.txt"); }));
    }
    Result r = run_piped(dir, "7\n0\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(
        r.out.find("\n保存失败：xsxxk.txt 未能写入（" + c.why + "），原来的文件保持不变，记录仍在内存中。"),
        std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with(kOnlyInSnapshot)) << r.out;
    EXPECT_EQ(raw_file(dir, "xsxxk.txt"), kUnsorted);
    EXPECT_EQ(raw_file(dir, "newstudk.txt"), with_crlf(kSorted));
    if (holder > 0) {  // held for as long as the run takes, however busy the machine
      run_wine_command(dir, "taskkill /f /im ping.exe");
      waitpid(holder, nullptr, 0);
    }
  }
}

// The names in the folder that Windows shows as hidden, as Wine's attrib lists them, but for the
// program's own dot files (the lock), which Wine shows hidden by their names alone.
std::vector<std::string> hidden_names(const TempDir& dir) {
  run_wine_command(dir, "attrib >attributes.txt");
  std::istringstream lines(raw_file(dir, "attributes.txt"));
  std::remove(dir.file("attributes.txt").c_str());
  std::vector<std::string> hidden;
  for (std::string line; std::getline(lines, line);) {
    size_t path = line.find(":\\");
    if (path == std::string::npos || path == 0) continue;
    bool own = line[line.find_last_of('\\') + 1] == '.';  // the lock, hidden by design
    if (!own && line.substr(0, path - 1).find('H') != std::string::npos)
      hidden.push_back(
          line.substr(line.find_last_of('\\') + 1, line.find_last_not_of("\r") - line.find_last_of('\\')));
  }
  return hidden;
}

// The program's temporary files are hidden while they are temporary and shown before they take a name of
// the user's: the register, its snapshot and every backup are never hidden, however they took the name.
TEST(WindowsFiles, NoFileOfTheRegistersIsHiddenAfterASave) {
  TempDir dir;
  dir.write("xsxxk.txt", utf8(kUnsorted));  // UTF-8: the save keeps it as a backup first
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"newstudk.txt", "xsxxk.txt", "xsxxk.txt.bak"}));
  EXPECT_EQ(hidden_names(dir), std::vector<std::string>{});
}

// Another program appends a record while a save writes (woken as the save makes its temporary file):
// ReplaceFileW keeps the old file aside under a name of the program's own, which is compared and, since it
// differs, becomes the next backup, shown and told. A hand that comes after the replacement wrote into the
// new file instead.
TEST(WindowsFiles, WhatAnotherProgramWritesWhileASaveWritesIsKeptAndTold) {
  const std::string wang = record({1003, "王五", "男", 20, "1999.3.3", "广州", "13700000000", "ww@a.cn"});
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  Result r;
  bool acted = false;
  {
    SecondHand other(
        dir.path(), IN_CREATE,
        [](const std::string& name) { return name.starts_with(".xsxxk.txt.") && name.ends_with(".tmp"); },
        [&] {
          std::ofstream(dir.file("xsxxk.txt"), std::ios::binary | std::ios::app) << wang;
          acted = true;
        });
    r = run_piped(dir, "7\n0\n");
  }  // a hand that a busy machine held back acts now
  EXPECT_TRUE(acted);
  std::vector<std::string> found;
  for (const std::string& name : dir.names())
    if (raw_file(dir, name.c_str()).find(gbk("王五")) != std::string::npos) found.push_back(name);
  EXPECT_EQ(found.size(), 1u) << r.out << testing::PrintToString(dir.names());
  if (found == std::vector<std::string>{"xsxxk.txt.bak"}) {
    EXPECT_NE(r.out.find("在保存的同时被其他程序改动，已把它改动后的样子另存为 xsxxk.txt.bak。"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(raw_file(dir, "xsxxk.txt"), with_crlf(kSorted));
  }
  EXPECT_EQ(hidden_names(dir), std::vector<std::string>{});
}

// A save that must keep a backup first, while another program holds the store file open: the line names
// the cause and what mends it, closing that program, not space or permission.
TEST(WindowsFiles, ABackupOfAFileHeldOpenSaysToCloseTheOtherProgram) {
  TempDir dir;
  const std::string cut_short = kUnsorted + "1003\n";  // does not load whole: a backup is due
  dir.write("xsxxk.txt", cut_short);
  pid_t holder = start_wine_command(dir, "ping -n 600 127.0.0.1 <xsxxk.txt >held.txt");
  ASSERT_TRUE(eventually([&dir] { return dir.exists("held.txt"); }));
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("但未能另存（文件正被其他程序使用），原来的文件保持不变，记录仍在内存中。"
                       "请关闭正在使用 xsxxk.txt 的程序后再保存。"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("腾出空间"), std::string::npos) << r.out;
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), cut_short);
  run_wine_command(dir, "taskkill /f /im ping.exe");  // held for as long as the run takes
  waitpid(holder, nullptr, 0);
}

// A USB stick pulled out under the Windows program: its lines say that the medium is gone, not that a file
// does not exist, and a save once the stick is back at its place goes on there.
TEST(WindowsFiles, AStickPulledOutIsToldAsGoneAndSavedAgainOnceItIsBack) {
  TempDir dir;
  Medium stick(MediumKind::exfat, dir.path());
  if (!stick.unavailable().empty()) GTEST_SKIP() << stick.unavailable();
  dir.write("xsxxk.txt", kUnsorted);
  sync();  // on the stick, as a file saved a while ago is
  ConsoleSession pty(dir);
  pty.read_until(kPrompt);
  stick.pull_out();
  pty.send("7\r");  // sorting saves
  std::string save = pty.read_until(kPressKeyLine);
  EXPECT_NE(save.find("存储介质已断开"), std::string::npos) << save;
  EXPECT_EQ(save.find("文件不存在"), std::string::npos) << save;
  EXPECT_EQ(save.find("读写出错"), std::string::npos) << save;
  pty.send("k");
  pty.read_until(kPressKeyLine);  // the listing
  pty.send("k");
  pty.read_until(kPrompt);
  ASSERT_EQ(stick.put_back(), "");
  pty.send("7\r");
  EXPECT_EQ(pty.read_until(kPressKeyLine).find("保存失败"), std::string::npos);
  pty.send("k");
  pty.read_until(kPrompt);
  int status = pty.leave();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), with_crlf(kSorted));
}

// The Windows environment of the test's prefix, for the programs started after it.
void set_temp_folder(const TempDir& dir, const std::string& folder) {
  for (const char* name : {"TEMP", "TMP"})
    run_wine_command(
        dir, std::string("reg add HKCU\\Environment /f /t REG_EXPAND_SZ /v ") + name + " /d " + folder);
}
constexpr char kUsualTemp[] = "%USERPROFILE%\\Temp";

// The lock lives in the register's folder: a second program is kept out whatever its temporary folder and
// whichever drive letter it reaches the folder by; a temporary folder that is missing does not matter.
TEST(WindowsFiles, TheLockIsTheFoldersOwnForEveryUserAndEveryPath) {
  struct Case {
    const char* what;
    bool drive_letter;  // else another temporary folder
  } cases[] = {{"another user's temporary folder", false}, {"another drive letter", true}};
  std::string drive = std::string(std::getenv("WINEPREFIX")) + "/dosdevices/q:";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir, other_temp;
    dir.write("xsxxk.txt", kUnsorted);
    ConsoleSession first(dir);
    first.read_until(kPrompt);
    if (c.drive_letter) {
      unlink(drive.c_str());
      ASSERT_EQ(symlink(dir.path().c_str(), drive.c_str()), 0);  // the folder is Q:\ from now on
    } else {
      set_temp_folder(dir, "Z:" + other_temp.path());
    }
    ASSERT_TRUE(lock_file_named(dir.path()));
    Result second = run_piped(dir, "7\n0\n");
    if (c.drive_letter)
      unlink(drive.c_str());
    else
      set_temp_folder(dir, kUsualTemp);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_TRUE(refused_by_running(second.err, "root")) << second.err;
    EXPECT_EQ(raw_file(dir, "xsxxk.txt"), kUnsorted);
    first.leave();
  }

  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  set_temp_folder(dir, "C:\\no-such-folder");
  Result alone = run_piped(dir, "7\n0\n");
  set_temp_folder(dir, kUsualTemp);
  EXPECT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), with_crlf(kSorted));
}

// The workbook's private folder in a temporary folder whose path is long serves as any other and leaves
// nothing there; a temporary folder that cannot hold it is told by its cause, in the program's words.
TEST(WindowsFiles, TheWorkbookIsMadeInAnyTemporaryFolderOrToldWhyNot) {
  TempDir dir, temporary;
  dir.write("xsxxk.txt", kUnsorted);
  temporary.write("a-file", "");
  FullDisk full(temporary.file("full"));
  auto nested = [&](size_t length) {
    std::string path = temporary.path();
    while (path.size() < length) {
      path += "/" + std::string(std::min<size_t>(50, length - path.size() - 1), 'd');
      mkdir(path.c_str(), 0700);
    }
    return path;
  };
  const std::string no_folder = "qingtong：无法在临时文件夹中建立工作簿的文件夹（";
  struct Case {
    const char* what;
    std::string folder, err;
  } cases[] = {
      {"a long path", nested(240), ""},
      {"a path beyond MAX_PATH", nested(270), no_folder + "路径太长），未导出。\n"},
      {"a file", temporary.file("a-file"), no_folder + "路径中有一项不是目录），未导出。\n"},
      // What the library would say of it never reaches the user.
      {"a full disk", temporary.file("full"), "qingtong：工作簿未能写成（磁盘空间不足），未导出。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder == temporary.file("full") && !full.mounted()) {
      std::printf("skipped %s: cannot mount a tmpfs here\n", c.what);
      continue;
    }
    set_temp_folder(dir, "Z:" + c.folder);
    Result r = run_with_options(dir, {"--export", "xlsx"});
    set_temp_folder(dir, kUsualTemp);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_code, c.err.empty() ? 0 : 1);
    EXPECT_EQ(r.out.starts_with("PK"), c.err.empty()) << r.out.size();
    struct stat status;
    if (stat(c.folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      std::string leftover;
      if (DIR* folder = opendir(c.folder.c_str())) {
        while (const dirent* entry = readdir(folder))
          if (entry->d_name[0] != '.') leftover += entry->d_name;
        closedir(folder);
      }
      EXPECT_TRUE(leftover == "" || leftover == "filler") << leftover;
    }
  }
}

// A second start in `dir`, where a program holds the register of kUnsorted, sorting it: refused, naming
// the first, and the store file as it was.
void second_is_refused(const TempDir& dir) {
  ASSERT_TRUE(lock_file_named(dir.path()));
  Result second = run_piped(dir, "7\n0\n");
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_TRUE(refused_by_running(second.err, "root")) << second.err;
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), kUnsorted);
}

TEST(WindowsFiles, ASecondStartIsRefusedUntilTheFirstEndsHoweverItEnds) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "through the menu");
    TempDir dir;
    dir.write("xsxxk.txt", kUnsorted);
    ConsoleSession first(dir);
    first.read_until(kPrompt);
    second_is_refused(dir);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{kLockFile, "xsxxk.txt"}));
    if (killed) {
      kill(first.pid(), SIGKILL);
      first.wait();
    } else {
      first.leave();
    }
    Result next = run_piped(dir, "7\n0\n");
    EXPECT_EQ(next.exit_code, 0);
    EXPECT_EQ(raw_file(dir, "xsxxk.txt"), with_crlf(kSorted));
  }
}

// The Linux program and the Windows program on one folder meet one lock, whichever starts first: the
// second is refused, naming the first.
TEST(WindowsFiles, TheLinuxAndTheWindowsProgramExcludeEachOtherBothWays) {
  {
    SCOPED_TRACE("the Windows program first");
    TempDir dir;
    dir.write("xsxxk.txt", kUnsorted);
    ConsoleSession first(dir);
    first.read_until(kPrompt);
    {
      LinuxProgram linux_program;
      second_is_refused(dir);
    }
    EXPECT_EQ(first.leave(), 0);
    EXPECT_FALSE(dir.exists(kLockFile));
  }
  SCOPED_TRACE("the Linux program first");
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  std::optional<LinuxProgram> linux_program(std::in_place);
  PtySession first(dir);
  linux_program.reset();
  first.read_until(kMenuPrompt);
  second_is_refused(dir);
  EXPECT_EQ(first.leave(), 0);
  EXPECT_FALSE(dir.exists(kLockFile));
}

// A stale lock file with the read-only attribute (a copy from a CD, Explorer's read-only) is taken over.
TEST(WindowsFiles, AStaleLockFileThatIsReadOnlyIsTakenOver) {
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  dir.write(kLockFile, "");
  chmod(dir.file(kLockFile).c_str(), 0444);  // Wine shows a file without w as FILE_ATTRIBUTE_READONLY
  Result r = run_piped(dir, "7\n0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(raw_file(dir, "xsxxk.txt"), with_crlf(kSorted));
  EXPECT_FALSE(dir.exists(kLockFile));
}

// A register on a CD: the start is refused in the Linux program's words, before anything is typed, and the
// export still reads it. The test prefix's R: is a CD drive, here a folder mounted read-only.
TEST(WindowsFiles, AReadOnlyMediumIsRefusedBeforeAnythingIsTyped) {
  TempDir source, medium;
  source.write("xsxxk.txt", kUnsorted);
  if (mount(source.path().c_str(), medium.path().c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot mount a folder here (root is needed)";
  struct Unmount {
    std::string point;
    ~Unmount() { umount2(point.c_str(), MNT_DETACH); }
  } unmount{medium.path()};
  ASSERT_EQ(mount(nullptr, medium.path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
  std::string prefix = std::getenv("WINEPREFIX"), drive = prefix + "/dosdevices/r:";
  struct Drive {
    std::string link, back;
    ~Drive() {
      unlink(link.c_str());
      symlink(back.c_str(), link.c_str());  // the empty CD drive of the prefix
    }
  } cd{drive, prefix + "/cd"};
  unlink(drive.c_str());
  ASSERT_EQ(symlink(medium.path().c_str(), drive.c_str()), 0);
  std::string exe = std::getenv("QINGTONG_WINDOWS_PROGRAM");
  auto on_the_cd = [&](const std::string& options) {
    setenv("QINGTONG_WINDOWS_PROGRAM", "cmd", 1);  // started in R:\, by Wine's shell
    Result r = run_with_options(medium, {"/c", "cd /d R:\\ && Z:" + exe + options},
                                "2\n1\n1003\n王五\n男\n20\n1999.3.3\n广州\n13700000000\nww@a.cn\n2\n0\n");
    setenv("QINGTONG_WINDOWS_PROGRAM", exe.c_str(), 1);
    return r;
  };
  Result r = on_the_cd("");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "qingtong：xsxxk.txt 所在的介质是只读的（光盘、写保护的 U 盘等），改动无法保存，所以不启动；"
            "要读出登记表，请用“qingtong.exe --export csv”。\n");
  TempDir out;  // the export's bytes, beside the shell's text
  Result exported = on_the_cd(" --export csv > Z:" + out.file("export.csv"));
  EXPECT_EQ(exported.exit_code, 0) << exported.err;
  EXPECT_NE(raw_file(out, "export.csv").find("1002,李四,女,19"), std::string::npos);
}

// A store file with a second name is refused at the start; a backup's name beside it is not a second name.
TEST(WindowsFiles, AStoreFileWithOtherNamesIsRefusedAtTheStart) {
  for (const char* other : {"other.txt", "xsxxk.txt.bak"}) {
    SCOPED_TRACE(other);
    TempDir dir;
    dir.write("xsxxk.txt", kUnsorted);
    ASSERT_EQ(link(dir.file("xsxxk.txt").c_str(), dir.file(other).c_str()), 0);
    Result r = run_piped(dir, "7\n0\n");
    bool refused = std::string(other) == "other.txt";
    EXPECT_EQ(r.exit_code, refused ? 1 : 0);
    EXPECT_EQ(r.err.find("qingtong：xsxxk.txt 在别处还有名字（硬链接）") == 0, refused) << r.err;
    EXPECT_EQ(raw_file(dir, "xsxxk.txt"), refused ? kUnsorted : with_crlf(kSorted));
    EXPECT_EQ(raw_file(dir, other), kUnsorted);
  }
}

TEST(WindowsFiles, ARegisterMovesBetweenTheLinuxAndTheWindowsProgramWhole) {
  TempDir dir;
  dir.write("xsxxk.txt", kUnsorted);
  // A character that GBK lacks (U+20000) goes in as its GB18030 bytes.
  const std::string add = "2\n1\n1003 王\xf0\xa0\x80\x80 男 20 2002.4.4 深圳 136 ww@a.cn\n2\n0\n";
  Result linux_listing;
  {
    LinuxProgram linux_program;
    ASSERT_EQ(run_piped(dir, add).exit_code, 0);
    linux_listing = run_piped(dir, "6\n0\n");
  }
  const std::string linux_file = raw_file(dir, "xsxxk.txt");
  Result windows_listing = run_piped(dir, "6\n0\n");
  EXPECT_EQ(windows_listing.out, linux_listing.out);  // loaded whole: no notice, the same rows

  Result sorted = run_piped(dir, "7\n0\n");
  EXPECT_EQ(sorted.exit_code, 0);
  const std::string windows_file = raw_file(dir, "xsxxk.txt");
  EXPECT_EQ(with_crlf(as_lf_file(windows_file, "xsxxk.txt")), windows_file) << "a line ends in LF alone";
  Result listed_again = run_piped(dir, "6\n0\n");
  {
    LinuxProgram linux_program;
    Result linux_again = run_piped(dir, "6\n0\n");
    EXPECT_EQ(linux_again.out, listed_again.out);
    ASSERT_EQ(run_piped(dir, "7\n0\n").exit_code, 0);  // sorted already: the same records, LF again
  }
  EXPECT_EQ(with_crlf(raw_file(dir, "xsxxk.txt")), windows_file);
  EXPECT_NE(linux_file.find("\x95\x32\x82\x36"), std::string::npos);  // U+20000 in GB18030
}

// The two programs store the same bytes for the same text: CP936's where it has the character, GB18030's
// (two bytes or four) where it lacks it, from a UTF-8 spreadsheet that neither could have written itself.
TEST(WindowsFiles, BothProgramsStoreTheSameBytesForTheSameCharacters) {
  struct Case {
    const char* character;
    const char* stored;
  } cases[] = {
      {"张", "\xd5\xc5"}, {"€", "\x80"},     {"〾", "\xa9\x89"},         {"⿰", "\xa9\x8a"},
      {"é", "\xa8\xa6"},  {"·", "\xa1\xa4"}, {"𠀀", "\x95\x32\x82\x36"}, {"한", "\x83\x36\x84\x33"},
  };
  std::string csv = "\xef\xbb\xbf";
  int number = 1001;
  for (const Case& c : cases)
    csv += std::to_string(number++) + "," + c.character + ",男,18,2001.1.1,北京,138,a@b.cn\r\n";
  TempDir linux_dir, windows_dir;
  linux_dir.write("class.csv", csv);
  windows_dir.write("class.csv", csv);
  {
    LinuxProgram linux_program;
    ASSERT_EQ(run_with_options(linux_dir, {"--import", "csv", "class.csv"}).exit_code, 0);
  }
  Result imported = run_with_options(windows_dir, {"--import", "csv", "class.csv"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  const std::string stored = raw_file(linux_dir, "xsxxk.txt");
  EXPECT_EQ(with_crlf(stored), raw_file(windows_dir, "xsxxk.txt"));
  for (const Case& c : cases)
    EXPECT_NE(stored.find(std::string("\n") + c.stored + "\n"), std::string::npos) << c.character;
}

// A class list that a tool wrote in GB18030 is stored by the Windows program in the bytes that the Linux
// program stores for the same text from UTF-8: its euro sign, A2 E3, as CP936's 0x80.
TEST(WindowsFiles, AGb18030ClassListIsStoredAsTheSameTextFromUtf8) {
  TempDir linux_dir, windows_dir;
  linux_dir.write("class.csv",
                  "\xef\xbb\xbf"
                  "1001,王€,男,18,2001.1.1,北京,138,a@b.cn\r\n");
  windows_dir.write("class.csv", gbk("1001,王") + "\xa2\xe3" + gbk(",男,18,2001.1.1,北京,138,a@b.cn\r\n"));
  {
    LinuxProgram linux_program;
    ASSERT_EQ(run_with_options(linux_dir, {"--import", "csv", "class.csv"}).exit_code, 0);
  }
  Result imported = run_with_options(windows_dir, {"--import", "csv", "class.csv"});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  const std::string stored = raw_file(linux_dir, "xsxxk.txt");
  EXPECT_NE(stored.find("\n\xcd\xf5\x80\n"), std::string::npos);
  EXPECT_EQ(with_crlf(stored), raw_file(windows_dir, "xsxxk.txt"));
}

// A file's name reaches the system as it was typed, whatever the system's code page: a folder and a file
// of Chinese names, and a Korean name, which no Chinese code page has.
TEST(WindowsFiles, ImportsFilesWhoseNamesNoCodePageHas) {
  const std::string row = "1001,张三,男,18,2001.1.1,北京,138,zs@a.cn\r\n";
  for (const char* name : {"学生\\班级.csv", "학생.csv"}) {
    TempDir dir;
    std::string unix_name = name;
    if (size_t slash = unix_name.find('\\'); slash != std::string::npos) {
      unix_name[slash] = '/';
      ASSERT_EQ(mkdir(dir.file(unix_name.substr(0, slash)).c_str(), 0755), 0);
    }
    dir.write(unix_name, row);
    Result imported = run_with_options(dir, {"--import", "csv", name});
    EXPECT_EQ(imported.exit_code, 0) << name << ": " << imported.err;
    EXPECT_TRUE(dir.exists("xsxxk.txt")) << name;
  }
}

}  // namespace
