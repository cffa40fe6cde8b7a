/*
 * Searches the table in memory for records whose chosen field equals a typed key and lists the
 * matches, turn after turn until the user leaves. A turn runs from the menu through chosen_field,
 * which gives the field and its prompt, to ask_key and then to matches on each record. The table
 * is only read, and the end of input at any question leaves the screen.
 */
#include "console/read.h"
#include "console/terminal.h"
#include "ops/key.h"
#include "ops/notice.h"
#include "ops/screens.h"

namespace {

constexpr char kTop[] = "\n\n\n";
constexpr char kBorder[] = "      |=============================|\n";
constexpr char kTitle[] = "      |    请选择要查询的项目：     |\n";
constexpr char kRow1[] = "      |    1.学号       2.姓名      |\n";
constexpr char kRow2[] = "      |   3.性别       4.年龄       |\n";
constexpr char kRow3[] = "      |    5.出生日期   6.地址      |\n";
constexpr char kCancel[] = "      |          7.取消             |\n";
// clang-format off
constexpr const char* kMenu[] = {
    kBorder,
    kBorder,
    kTitle,
    kBorder,
    kRow1,
    kBorder,
    kRow2,
    kBorder,
    kRow3,
    kBorder,
    kCancel,
    kBorder,
    kBorder,
};
// clang-format on
constexpr char kChoose[] = "请选择想要查询的项目1-7：";
// One past the entries of kKeys: chosen_field would take it for no choice and bring the menu back,
// so Found tests it first.
constexpr int kLeave = 7;
// The fields of choices 1 to 6, and how each asks for its key.
// clang-format off
constexpr FieldPrompt kKeys[] = {
    {&kNumberField, "请输入查询学号："},
    {&kNameField, "请输入学生姓名："},
    {&kSexField, "请输入学生性别："},
    {&kAgeField, "请输入学生年龄："},
    {&kBirthField, "请输入学生出生日期："},
    {&kAddrField, "请输入学生地址："},
};
// clang-format on

constexpr char kFoundHead[] = "查询到的信息如下：\n";
constexpr char kColumns[] = "  学号    姓名    性别  年龄  出生年月    地址        电话号码       mail\n";
constexpr char kNoMatch[] = "\n\n查无此人！\n是否继续查询：(Y/N)";
constexpr char kAgain[] = "是否继续查询：(Y/N)";

void show_menu() {
  clear_screen();
  out(kTop);
  out_lines(kMenu);
  out(kChoose);
}

}  // namespace

void Found() {
  set_colors(0xCF);
  int more = 1;
  while (more == 1) {
    bool head_shown = false;  // the head stands before the first match, so it also means a match was found
    int choice;
    if (!ask_int(choice, show_menu)) return;
    if (choice == kLeave) {
      more = 0;
      continue;
    }
    const FieldPrompt* asked = chosen_field(kKeys, choice);
    // A number outside the menu, such as 0 or 8, gives nullptr; `more` is still 1, so the menu
    // comes up again.
    if (!asked) continue;
    Key key;
    key.field = asked->field;
    if (!ask_key(key, asked->prompt)) return;
    for (int i = 0; i < N; ++i) {
      if (!matches(s[i], key)) continue;
      if (!head_shown) {
        out(kFoundHead);
        out(kColumns);
        head_shown = true;
      }
      print_list_row(s[i]);
    }
    // Both texts end in the same question, so read_yes_no fits either.
    out(head_shown ? kAgain : kNoMatch);
    if (!read_yes_no(more)) return;
  }
}
