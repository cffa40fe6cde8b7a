#include "app/command_line.h"

#include <cstring>
#include <string>

#include "app/export_csv.h"
#include "app/import_csv.h"
#include "console/encoding.h"
#include "console/terminal.h"

namespace {

// The export's two options, the build's default marked.
#ifdef _WIN32
#define QINGTONG_BOM_DEFAULT "（默认）"
#define QINGTONG_NO_BOM_DEFAULT ""
#else
#define QINGTONG_BOM_DEFAULT ""
#define QINGTONG_NO_BOM_DEFAULT "（默认）"
#endif

// clang-format off
constexpr const char* kUsage[] = {
    "用法：qingtong [选项]\n",
    "青桐名册登记平台：在当前目录的 xsxxk.txt 中登记至多 40 名学生的信息。\n",
    "不带选项时启动菜单。\n",
    "\n",
    "  --help              显示本说明后退出\n",
    "  --version           显示版本后退出\n",
    "  --export csv        把 xsxxk.txt 中的登记表以 CSV（UTF-8）写到标准输出\n",
    "      --bom           在开头写 UTF-8 的字节顺序标记（BOM）" QINGTONG_BOM_DEFAULT "：\n",
    "                      中文版 Windows 的电子表格程序据此按 UTF-8 打开，否则当作 GBK 显示成乱码\n",
    "      --no-bom        不写字节顺序标记" QINGTONG_NO_BOM_DEFAULT "：供其他程序读取\n",
    "  --import csv 文件   把 CSV 文件（UTF-8 或 GBK；“-”为标准输入）中的记录加到登记表末尾；\n",
    "                      与 --export csv 所写的表头行相同的第一行略过；有一行不对则什么也不写\n",
};
// clang-format on
constexpr char kVersion[] = "qingtong " QINGTONG_VERSION "\n";
constexpr char kRefused[] = "qingtong：无法识别的参数“";
constexpr char kSeeUsage[] = "”\n请用“qingtong --help”查看用法。\n";
constexpr char kNoFile[] =
    "qingtong：“--import csv”后缺少要导入的文件（“-”为标准输入）。\n请用“qingtong --help”查看用法。\n";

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

// How many of the first arguments name the kind "csv", the only kind of export and import, as
// "--OPTION csv" or "--OPTION=csv": 0 when they do not.
int csv_kind(int count, char** arguments, const char* option) {
  std::string joined = std::string(option) + "=csv";
  if (is(arguments[0], joined.c_str())) return 1;
  return is(arguments[0], option) && count > 1 && is(arguments[1], "csv") ? 2 : 0;
}

int export_command(int count, char** arguments, int taken) {
  bool bom = kBomByDefault;
  if (count > taken && (is(arguments[taken], "--bom") || is(arguments[taken], "--no-bom"))) {
    bom = is(arguments[taken], "--bom");
    ++taken;
  }
  if (count > taken) return refuse(arguments[taken]);
  return export_csv(bom);
}

int import_command(int count, char** arguments, int taken) {
  if (count == taken) {
    out_error(kNoFile);
    return kNotUnderstood;
  }
  if (count > taken + 1) return refuse(arguments[taken + 1]);
  return import_csv(arguments[taken]);
}

}  // namespace

int run_command_line(int count, char** arguments) {
  const char* first = arguments[0];
  if (int taken = csv_kind(count, arguments, "--export")) return export_command(count, arguments, taken);
  if (int taken = csv_kind(count, arguments, "--import")) return import_command(count, arguments, taken);
  // A kind other than csv is named as the argument not understood.
  if ((is(first, "--export") || is(first, "--import")) && count > 1) return refuse(arguments[1]);
  int (*command)() = nullptr;
  if (is(first, "--help")) command = show_usage;
  if (is(first, "--version")) command = show_version;
  if (!command) return refuse(first);
  if (count > 1) return refuse(arguments[1]);
  return command();
}
