#include "app/command_line.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>

#include "app/export_csv.h"
#include "app/export_xlsx.h"
#include "app/import_csv.h"
#include "app/import_records.h"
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
// How a class list typed at the terminal ends, on this build's system.
#ifdef _WIN32
constexpr char kEndOfInputLine[] =
    "                      在终端上输入时，输完后在新的一行按 Ctrl-Z 再按回车结束。\n";
#else
constexpr char kEndOfInputLine[] = "                      在终端上输入时，输完后按 Ctrl-D 结束。\n";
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
    "  --import csv 文件   把班级名单中的记录加到登记表末尾：CSV，或表头用制表符分隔的文本（例如\n",
    "                      Excel 的“Unicode 文本”），UTF-8、GBK 或带 BOM 的 UTF-16；“-”为标准输入，\n",
    kEndOfInputLine,
    "                      有一行不对则什么也不写。第一行若是表头，按列名找各项（次序不限，\n",
    "                      不计空格和大小写），其他的列不导入；没有表头时各行依次是这八项。列名：\n",
    "                        学号：学号、编号、学籍号、学生编号、number、no、id\n",
    "                        姓名：姓名、名字、学生姓名、name    性别：性别、sex、gender\n",
    "                        年龄：年龄、age\n",
    "                        出生年月：出生日期、出生年月、出生年月日、出生时间、生日、\n",
    "                                  birth、birthday、birth date\n",
    "                        地址：地址、住址、家庭住址、家庭地址、联系地址、address\n",
    "                        电话号码：电话、电话号码、手机、手机号、手机号码、联系电话、\n",
    "                                  phone、tel、mobile\n",
    "                        电子邮箱：邮箱、电子邮箱、邮箱地址、电子邮件、mail、email、e-mail\n",
    "      --encoding utf-8|gbk  文件的编码；不给时按 BOM（UTF-8 或 UTF-16），否则按唯一读得通的编码，\n",
    "                      两种都读得通时按表头中文列名认得出的那种读，认不出就不导入\n",
    "      --fill 文字     空着的文字格都照原样填上这段文字（例如 --fill 无）；不给时有空着的\n",
    "                      文字格就不导入\n",
    "  --import xlsx 文件  把 Excel 工作簿（.xlsx）第一张工作表中的记录加到登记表末尾，规则同上；\n",
    "                      文字格照原样；文字项中的数字格写成它的全部数字（不会是 1.38E+10），\n",
    "                      出生年月中的日期格存为 8 位数字（例如 20101225）；--fill 也适用\n",
    "      --sheet 名称    读这一张工作表\n",
    "  --import 文件       按文件开头的内容认出 CSV 文件或工作簿\n",
};
// clang-format on
constexpr char kVersion[] = "qingtong " QINGTONG_VERSION "\n";
constexpr char kUsageNotWritten[] = "qingtong：用法说明未能写到标准输出。\n";
constexpr char kVersionNotWritten[] = "qingtong：版本信息未能写到标准输出。\n";

constexpr char kUnknown[] = "qingtong：无法识别的参数“%s”";
constexpr char kNoExportFormat[] = "qingtong：“--export”之后缺少导出的格式（csv 或 xlsx）";
constexpr char kUnknownExportFormat[] = "qingtong：无法识别的导出格式“%s”（只有 csv 和 xlsx 两种）";
constexpr char kNoImportFormat[] = "qingtong：“--import=”之后缺少导入的格式（csv 或 xlsx）";
constexpr char kUnknownImportFormat[] = "qingtong：无法识别的导入格式“%s”（只有 csv 和 xlsx 两种）";
constexpr char kNoFile[] = "qingtong：“%s”后缺少要导入的文件（“-”为标准输入）。";
constexpr char kTwoFiles[] = "qingtong：不接受参数“%s”：“%s”只导入一个文件";
constexpr char kNotForCsv[] = "qingtong：“%s”只用于工作簿，不用于“--import csv”";
constexpr char kNotForXlsx[] = "qingtong：“%s”只用于 CSV 文件，不用于“--import xlsx”";
constexpr char kNoValue[] = "qingtong：“%s”之后缺少它的值";
constexpr char kUnknownImportOption[] =
    "qingtong：无法识别的选项“%s”（“--import”的选项只有 --encoding、--fill 和 --sheet）";
constexpr char kFillEmpty[] = "qingtong：“--fill”的文字是空的；请给出空着的格里填的文字（例如 --fill 无）";
constexpr char kFillFault[] = "qingtong：“--fill”的文字“%s”%s";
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

// "--export csv|xlsx" or "--export=csv|xlsx", setting `xlsx`: how many arguments name the format, or the
// exit code of the refusal (as a negative number) when they name none or another.
int export_format(int count, char** arguments, bool& xlsx) {
  const char* first = arguments[0];
  size_t length = std::strlen("--export");
  bool joined = first[length] == '=';
  const char* format = joined ? first + length + 1 : count > 1 ? arguments[1] : "";
  if (*format == '\0') return -refuse(kNoExportFormat);
  xlsx = is(format, "xlsx");
  if (is(format, "csv") || xlsx) return joined ? 1 : 2;
  return -refuse(kUnknownExportFormat, as_typed(format).c_str());
}

// Whether the arguments start with `option`, alone or as "--OPTION=...".
bool starts_with_option(const char* argument, const char* option) {
  size_t length = std::strlen(option);
  return std::strncmp(argument, option, length) == 0 && (argument[length] == '\0' || argument[length] == '=');
}

int export_command(int count, char** arguments) {
  bool xlsx = false;
  int taken = export_format(count, arguments, xlsx);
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

// Stands for the value of an option that ends the arguments.
constexpr char kMissingValue[] = "";

// "--OPTION VALUE" or "--OPTION=VALUE" at arguments[at]: the value, `at` moved past it; null when the
// arguments there are not the option, kMissingValue when it is the last with no value.
const char* option_value(int count, char** arguments, int& at, const char* option) {
  const char* argument = arguments[at];
  if (!starts_with_option(argument, option)) return nullptr;
  size_t length = std::strlen(option);
  if (argument[length] == '=') {
    ++at;
    return argument + length + 1;
  }
  at += 2;
  return at <= count ? arguments[at - 1] : kMissingValue;
}

// The import's format, named as "--import csv", "--import=xlsx" or, when "--import" is followed by the
// file or an option, left to the file's first bytes; `command` as a notice names it. Returns how many
// arguments it takes, or the exit code of the refusal as a negative number.
int import_format(int count, char** arguments, ImportFormat& format, const char*& command) {
  const char* first = arguments[0];
  bool joined = first[std::strlen("--import")] == '=';
  const char* named = joined ? first + std::strlen("--import=") : count > 1 ? arguments[1] : "";
  format = is(named, "csv")    ? ImportFormat::csv
           : is(named, "xlsx") ? ImportFormat::xlsx
                               : ImportFormat::by_content;
  command = format == ImportFormat::csv    ? "--import csv"
            : format == ImportFormat::xlsx ? "--import xlsx"
                                           : "--import";
  if (format != ImportFormat::by_content) return joined ? 1 : 2;
  if (!joined) return 1;
  return -(*named ? refuse(kUnknownImportFormat, as_typed(named).c_str()) : refuse(kNoImportFormat));
}

int import_command(int count, char** arguments) {
  ImportOptions options;
  const char* command = "";
  int at = import_format(count, arguments, options.format, command);
  if (at < 0) return -at;
  const char* file = nullptr;
  while (at < count) {
    const char* option = arguments[at];
    if (const char* encoding = option_value(count, arguments, at, "--encoding")) {
      if (!*encoding) return refuse(kNoValue, "--encoding");  // an empty name is none too
      if (options.format == ImportFormat::xlsx) return refuse(kNotForXlsx, "--encoding");
      if (same_letters(encoding, "utf-8") || same_letters(encoding, "utf8"))
        options.encoding = Encoding::utf8;
      else if (same_letters(encoding, "gbk"))
        options.encoding = Encoding::gbk;
      else
        return refuse(kUnknownEncoding, as_typed(encoding).c_str());
    } else if (const char* fill = option_value(count, arguments, at, "--fill")) {
      if (fill == kMissingValue) return refuse(kNoValue, "--fill");
      if (!*fill) return refuse(kFillEmpty);
      if (const char* why = fill_fault(typed_text(fill)); *why)
        return refuse(kFillFault, as_typed(fill).c_str(), why);
      options.fill = fill;
    } else if (const char* sheet = option_value(count, arguments, at, "--sheet")) {
      if (!*sheet) return refuse(kNoValue, "--sheet");
      if (options.format == ImportFormat::csv) return refuse(kNotForCsv, "--sheet");
      options.sheet = sheet;
    } else if (option[0] == '-' && option[1] == '-') {  // a file of such a name is given as ./--NAME
      return refuse(kUnknownImportOption, as_typed(option).c_str());
    } else if (file) {
      return refuse(kTwoFiles, as_typed(option).c_str(), command);
    } else {
      file = option;
      ++at;
    }
  }
  if (!file) return refuse(kNoFile, command);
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
