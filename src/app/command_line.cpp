#include "app/command_line.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>

#include "app/export_csv.h"
#include "app/export_xlsx.h"
#include "app/import_csv.h"
#include "console/encoding.h"
#include "console/terminal.h"
#include "text/controls.h"

namespace {

// The export's two options, the build's default marked.
#ifdef _WIN32
constexpr char kBomLine[] = "      --bom           在开头写 UTF-8 的字节顺序标记（BOM）（默认）：\n";
constexpr char kNoBomLine[] = "      --no-bom        不写字节顺序标记：供其他程序读取\n";
#else
constexpr char kBomLine[] = "      --bom           在开头写 UTF-8 的字节顺序标记（BOM）：\n";
constexpr char kNoBomLine[] = "      --no-bom        不写字节顺序标记（默认）：供其他程序读取\n";
#endif

// The lines that show a command, named as the program is typed.
constexpr char kUsageLine[] = "用法：" QINGTONG_COMMAND " [选项]\n";
constexpr char kWorkbookExampleLine[] =
    "                      " QINGTONG_COMMAND " --export xlsx > 名册.xlsx）：电话、出生年月等都是文字格，\n";

// clang-format off
constexpr const char* kUsage[] = {
    kUsageLine,
    "青桐名册登记平台：在当前目录的 xsxxk.txt 中登记至多 40 名学生的信息。\n",
    "不带选项时启动菜单。\n",
    "\n",
    "  --help              显示本说明后退出\n",
    "  --version           显示版本后退出\n",
    "  --export csv        把 xsxxk.txt 中的登记表以 CSV（UTF-8）写到标准输出\n",
    kBomLine,
    "                      中文版 Windows 的电子表格程序据此按 UTF-8 打开，否则当作 GBK 显示成乱码\n",
    kNoBomLine,
    "  --export xlsx       把登记表作为 Excel 工作簿写到标准输出（须重定向到文件，例如\n",
    kWorkbookExampleLine,
    "                      不会被电子表格改成数字或日期\n",
    "  --import csv 文件   把 CSV 文件（UTF-8 或 GBK；“-”为标准输入）中的记录加到登记表末尾；\n",
    "                      有一行不对则什么也不写。第一行若是表头，按列名找各项（次序不限，\n",
    "                      不计空格和大小写），其他的列不导入；没有表头时各行依次是这八项。列名：\n",
    "                        学号：学号、编号、学籍号、number、no、id\n",
    "                        姓名：姓名、名字、name    性别：性别、sex、gender    年龄：年龄、age\n",
    "                        出生年月：出生日期、出生年月、生日、birth、birthday、birth date\n",
    "                        地址：地址、住址、家庭住址、address\n",
    "                        电话号码：电话、电话号码、手机、手机号、联系电话、phone、tel、mobile\n",
    "                        电子邮箱：邮箱、电子邮箱、mail、email、e-mail\n",
    "      --encoding utf-8|gbk  文件的编码；不给时有 BOM 为 UTF-8，否则按唯一读得通的编码，\n",
    "                      两种都读得通时按表头中文列名认得出的那种读，认不出就不导入\n",
    "      --fill 文字     空着的文字格都填上这段文字（例如 --fill 无）；不给时有空着的文字格就不导入\n",
};
// clang-format on
constexpr char kVersion[] = "qingtong " QINGTONG_VERSION "\n";
constexpr char kUsageNotWritten[] = "qingtong：用法说明未能写到标准输出。\n";
constexpr char kVersionNotWritten[] = "qingtong：版本信息未能写到标准输出。\n";

constexpr char kUnknown[] = "qingtong：无法识别的参数“%s”";
constexpr char kNoExportFormat[] = "qingtong：“--export”之后缺少导出的格式（csv 或 xlsx）";
constexpr char kUnknownExportFormat[] = "qingtong：无法识别的导出格式“%s”（只有 csv 和 xlsx 两种）";
constexpr char kNoImportFormat[] = "qingtong：“--import”之后缺少导入的格式（只有 csv 一种）";
constexpr char kUnknownImportFormat[] = "qingtong：无法识别的导入格式“%s”（只有 csv 一种）";
constexpr char kNoFile[] = "qingtong：“--import csv”后缺少要导入的文件（“-”为标准输入）。";
constexpr char kTwoFiles[] = "qingtong：不接受参数“%s”：“--import csv”只导入一个文件";
constexpr char kNoValue[] = "qingtong：“%s”之后缺少它的值";
constexpr char kUnknownEncoding[] = "qingtong：无法识别的编码“%s”（只有 utf-8 和 gbk 两种）";
constexpr char kNotTaken[] = "qingtong：不接受参数“%s”：“%s”之后不能再有参数";
constexpr char kSeeUsage[] = "\n请用“" QINGTONG_COMMAND " --help”查看用法。\n";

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

// An argument as typed, in the program's GBK, to be shown in a message: a control character in it shows as
// '?' and never acts on the terminal.
std::string as_typed(const char* argument) { return controls_shown(typed_text(argument)); }

// Tells why the arguments are not understood, in a line of `why` naming what is not taken.
[[gnu::format(QINGTONG_PRINTF, 1, 2)]] int refuse(const char* why, ...) {
  va_list named;
  va_start(named, why);
  out_errorv(why, named);
  va_end(named);
  out_error(kSeeUsage);
  return kNotUnderstood;
}

// "--OPTION csv" or "--OPTION=csv" (for the export xlsx too, which sets `xlsx`): how many arguments
// name the format, or the exit code of the refusal (as a negative number) when they name none or another.
int csv_format(int count, char** arguments, bool to_export, bool* xlsx = nullptr) {
  const char* first = arguments[0];
  size_t length = std::strlen(to_export ? "--export" : "--import");
  bool joined = first[length] == '=';
  const char* format = joined ? first + length + 1 : count > 1 ? arguments[1] : "";
  if (*format == '\0') return -(to_export ? refuse(kNoExportFormat) : refuse(kNoImportFormat));
  if (xlsx) *xlsx = is(format, "xlsx");
  if (is(format, "csv") || (xlsx && *xlsx)) return joined ? 1 : 2;
  std::string named = as_typed(format);
  return -(to_export ? refuse(kUnknownExportFormat, named.c_str())
                     : refuse(kUnknownImportFormat, named.c_str()));
}

// Whether the arguments start with `option`, alone or as "--OPTION=...".
bool starts_with_option(const char* argument, const char* option) {
  size_t length = std::strlen(option);
  return std::strncmp(argument, option, length) == 0 && (argument[length] == '\0' || argument[length] == '=');
}

int export_command(int count, char** arguments) {
  bool xlsx = false;
  int taken = csv_format(count, arguments, true, &xlsx);
  if (taken < 0) return -taken;
  if (xlsx) {
    if (count > taken) return refuse(kNotTaken, as_typed(arguments[taken]).c_str(), "--export xlsx");
    return export_xlsx();
  }
  bool bom = kBomByDefault;
  if (count > taken && (is(arguments[taken], "--bom") || is(arguments[taken], "--no-bom"))) {
    bom = is(arguments[taken], "--bom");
    ++taken;
  }
  if (count > taken) return refuse(kNotTaken, as_typed(arguments[taken]).c_str(), "--export csv");
  return export_csv(bom);
}

bool same_letters(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// "--OPTION VALUE" or "--OPTION=VALUE" at arguments[at]: the value, `at` moved past it; null when the
// arguments there are not the option.
const char* option_value(int count, char** arguments, int& at, const char* option) {
  const char* argument = arguments[at];
  if (!starts_with_option(argument, option)) return nullptr;
  size_t length = std::strlen(option);
  if (argument[length] == '=') {
    ++at;
    return argument + length + 1;
  }
  at += 2;
  return at <= count ? arguments[at - 1] : "";
}

int import_command(int count, char** arguments) {
  int at = csv_format(count, arguments, false);
  if (at < 0) return -at;
  ImportOptions options;
  const char* file = nullptr;
  while (at < count) {
    const char* option = arguments[at];
    if (const char* encoding = option_value(count, arguments, at, "--encoding")) {
      if (!*encoding) return refuse(kNoValue, "--encoding");
      if (same_letters(encoding, "utf-8") || same_letters(encoding, "utf8"))
        options.encoding = Encoding::utf8;
      else if (same_letters(encoding, "gbk"))
        options.encoding = Encoding::gbk;
      else
        return refuse(kUnknownEncoding, as_typed(encoding).c_str());
    } else if (const char* fill = option_value(count, arguments, at, "--fill")) {
      if (!*fill) return refuse(kNoValue, "--fill");
      options.fill = fill;
    } else if (file) {
      return refuse(kTwoFiles, as_typed(option).c_str());
    } else {
      file = option;
      ++at;
    }
  }
  if (!file) return refuse(kNoFile);
  options.name = file;
  return import_csv(options);
}

}  // namespace

int run_command_line(int count, char** arguments) {
  const char* first = arguments[0];
  if (is(first, "--help") || is(first, "--version")) {
    if (count > 1) return refuse(kNotTaken, as_typed(arguments[1]).c_str(), first);
    return is(first, "--help") ? show_usage() : show_version();
  }
  if (starts_with_option(first, "--export")) return export_command(count, arguments);
  if (starts_with_option(first, "--import")) return import_command(count, arguments);
  return refuse(kUnknown, as_typed(first).c_str());
}
