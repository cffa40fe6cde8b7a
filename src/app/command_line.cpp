#include "app/command_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/export_csv.h"
#include "console/encoding.h"
#include "console/terminal.h"

namespace {

// clang-format off
constexpr const char* kUsage[] = {
    "用法：qingtong [选项]\n",
    "青桐名册登记平台：在当前目录的 xsxxk.txt 中登记至多 40 名学生的信息。\n",
    "不带选项时启动菜单。\n",
    "\n",
    "  --help          显示本说明后退出\n",
    "  --version       显示版本后退出\n",
    "  --export csv    把 xsxxk.txt 中的登记表以 CSV（UTF-8）写到标准输出\n",
};
// clang-format on
constexpr char kVersion[] = "qingtong " QINGTONG_VERSION "\n";
constexpr char kUsageNotWritten[] = "qingtong：用法说明未能写到标准输出。\n";
constexpr char kVersionNotWritten[] = "qingtong：版本信息未能写到标准输出。\n";

constexpr char kUnknown[] = "qingtong：无法识别的参数“%s”";
constexpr char kNoFormat[] = "qingtong：“--export”之后缺少导出的格式（只有 csv 一种）";
constexpr char kUnknownFormat[] = "qingtong：无法识别的导出格式“%s”（只有 csv 一种）";
constexpr char kNotTaken[] = "qingtong：不接受参数“%s”：“%s”之后不能再有参数";
constexpr char kSeeUsage[] = "\n请用“qingtong --help”查看用法。\n";

constexpr int kDone = 0, kFailed = 1, kNotUnderstood = 2;

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

// Writes what was gathered at once, to tell when it could not be written (a full disk, a closed pipe).
int shown_or_told(const char* not_written) {
  if (flush()) return kDone;
  out_error(not_written);
  return kFailed;
}

int show_usage() {
  out_lines(kUsage);
  return shown_or_told(kUsageNotWritten);
}

int show_version() {
  out(kVersion);
  return shown_or_told(kVersionNotWritten);
}

// An argument as typed, in the program's GBK, to be shown in a message.
std::string as_typed(const char* argument) {
  std::string text;
  from_terminal(argument, std::strlen(argument), true, text);
  return text;
}

// Tells why the arguments are not understood, in a line of `why` naming what is not taken.
[[gnu::format(printf, 1, 2)]] int refuse(const char* why, ...) {
  char line[1024];
  va_list named;
  va_start(named, why);
  std::vsnprintf(line, sizeof line, why, named);
  va_end(named);
  std::string message = line;
  message += kSeeUsage;
  out_error(message.c_str());
  return kNotUnderstood;
}

// The one command that the arguments name, and how it is shown in a message.
struct Command {
  int (*run)() = nullptr;
  const char* name = nullptr;
};

}  // namespace

int run_command_line(int count, char** arguments) {
  const char* first = arguments[0];
  Command command;
  int taken = 1;
  if (is(first, "--help")) {
    command = {show_usage, "--help"};
  } else if (is(first, "--version")) {
    command = {show_version, "--version"};
  } else if (std::strncmp(first, "--export", 8) == 0 && (first[8] == '\0' || first[8] == '=')) {
    const char* format = first[8] == '=' ? first + 9 : count > 1 ? arguments[1] : "";
    if (first[8] == '\0' && count > 1) taken = 2;
    if (*format == '\0') return refuse(kNoFormat);
    if (!is(format, "csv")) return refuse(kUnknownFormat, as_typed(format).c_str());  // the only kind
    command = {export_csv, "--export csv"};
  }
  if (!command.run) return refuse(kUnknown, as_typed(first).c_str());
  if (count > taken) return refuse(kNotTaken, as_typed(arguments[taken]).c_str(), command.name);
  return command.run();
}
