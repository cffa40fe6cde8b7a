#include "app/command_line.h"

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
constexpr char kRefused[] = "qingtong：无法识别的参数“";
constexpr char kSeeUsage[] = "”\n请用“qingtong --help”查看用法。\n";

constexpr int kDone = 0, kNotUnderstood = 2;

bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

int show_usage() {
  out_lines(kUsage);
  return kDone;
}

int show_version() {
  out(kVersion);
  return kDone;
}

// Tells which argument is not understood; it is shown as typed, in the terminal's encoding.
int refuse(const char* argument) {
  std::string line = kRefused;
  from_terminal(argument, std::strlen(argument), true, line);
  line += kSeeUsage;
  out_error(line.c_str());
  return kNotUnderstood;
}

}  // namespace

int run_command_line(int count, char** arguments) {
  const char* first = arguments[0];
  int (*command)() = nullptr;
  int taken = 1;
  if (is(first, "--help")) {
    command = show_usage;
  } else if (is(first, "--version")) {
    command = show_version;
  } else if (is(first, "--export=csv")) {
    command = export_csv;
  } else if (is(first, "--export") && count > 1) {
    if (!is(arguments[1], "csv")) return refuse(arguments[1]);  // the only kind of export
    command = export_csv;
    taken = 2;
  }
  if (!command) return refuse(first);
  if (count > taken) return refuse(arguments[taken]);
  return command();
}
