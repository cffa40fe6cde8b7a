/*
 * Changes stored records in place: one menu asks whether to search by number or by name, a key is
 * read, and each of the first N entries of s that matches it goes through an edit loop. A new
 * value goes straight into the table entry, the record is shown back in columns, and save_table
 * runs after each round. The loops run while their answer is 1. The end of input at a question
 * comes back as false from the helpers and ends the whole operation.
 */
#include "console/read.h"
#include "console/terminal.h"
#include "ops/key.h"
#include "ops/notice.h"
#include "ops/screens.h"
#include "store/record.h"

namespace {

constexpr char kBorder[] = "     |==========================================|\n";
constexpr char kTitle[] = "     |             请选择修改的人               |\n";
constexpr char kWays[] = "     |            1.学号     2.姓名             |\n";
constexpr char kCancelLine[] = "     |                 3.取消                   |\n";
constexpr const char* kWhomMenu[] = {kBorder, kTitle, kBorder, kWays, kBorder, kCancelLine, kBorder};
constexpr char kChoose[] = "  请选择：";
// The first two also select the texts, as kVariants[whom - 1], so they must stay 1 and 2 in the
// order of that table.
constexpr int kByNumber = 1, kByName = 2, kCancel = 3;

constexpr char kNumberPrompt[] = "请输入要修改的学生学号：";
constexpr char kNamePrompt[] = "请输入要修改的学生姓名：";

constexpr char kTop[] = "\n\n";
constexpr char kF[] = "      |=======================================|\n";
// clang-format off
constexpr const char* kFieldMenuByNumber[] = {
    kF,
    "      |          请选择要修改的项目：         |\n",
    kF,
    "      |         1.性别       2.年龄           |\n",
    kF,
    "      |         3.出生日期   4.地址           |\n",
    kF,
    "      |         5.电话号码   6.mail           |\n",
    kF,
    "      |                7.取消                 |\n",
    kF,
};
// clang-format on
constexpr char kG[] = "      |============================|\n";
// clang-format off
constexpr const char* kFieldMenuByName[] = {
    kG,
    kG,
    "      |     请选择要修改的项目：   |\n",
    kG,
    "      |    1.性别       2.年龄     |\n",
    kG,
    "      |    3.出生日期   4.地址     |\n",
    kG,
    "      |    5.电话号码   6.mail     |\n",
    kG,
    "      |           7.取消           |\n",
    "      |============================\n",
    "      |===========================|\n",
};
// clang-format on
constexpr char kChooseField[] = "请选择想要修改的项目1-7：";
// The fields of choices 1 to 6, and how each asks for its new value.
// clang-format off
constexpr FieldPrompt kChanges[] = {
    {&kSexField, "新性别："},
    {&kAgeField, "新年龄："},
    {&kBirthField, "新出生日期："},
    {&kAddrField, "新地址："},
    {&kTelField, "新电话号码："},
    {&kMailField, "新mail："},
};
// clang-format on
constexpr int kDone = 7;

// Each text padded to its columns with field_width.
constexpr char kModifyRow[] = "% 6ld%*s%*s% 6d%*s%*s%*s%*s\n";
constexpr char kChanged[] = "修改已成功！是否继续修改此项目的其他数据：(Y/N)";
constexpr char kChangedNotSaved[] = "修改已成功，但尚未保存！是否继续修改此项目的其他数据：(Y/N)";
constexpr char kBackToMenu[] = "是否返回修改其他数据：(Y/N)";

// The texts that differ between the two ways of searching; the edit loop is the same for both.
struct Variant {
  std::span<const char* const> field_menu;
  const char* after_change;
  const char* no_match;
};
constexpr Variant kVariants[] = {
    {kFieldMenuByNumber, "修改后数据如下：\n",
     "\n\n对不起！您查询的数据不存在！\n是否返回菜单继续选择修改：(Y/N)"},
    {kFieldMenuByName, "修改后如下：\n", "\n\t对不起！您查询的数据不存在！\n是否返回菜单继续选择修改：(Y/N)"},
};

void show_whom_menu() {
  clear_screen();
  out_lines(kWhomMenu);
  out(kChoose);
}

// Reads the new value of the field of menu choice 1 to 6 straight into r; true for any other choice,
// which changes nothing; false at the end of input.
bool read_change(Student& r, int choice) {
  const FieldPrompt* change = chosen_field(kChanges, choice);
  return !change || ask_record_field(change->prompt, *change->field, r);
}

// The edit loop of one record, then the question that sets `back_to_menu`: false at the end of input.
bool edit(Student& r, const Variant& variant, int& back_to_menu) {
  // Handed to ask_int, which draws the question through it.
  auto show_field_menu = [&variant] {
    clear_screen();
    out(kTop);
    out_lines(variant.field_menu);
    out(kChooseField);
  };
  int more_edits = 1;
  while (more_edits == 1) {
    int choice;
    if (!ask_int(choice, show_field_menu)) return false;
    // Leaving here still reaches the question below the loop, so back_to_menu is set whenever edit
    // returns true.
    if (choice == kDone) break;  // nothing is shown or saved
    if (!read_change(r, choice)) return false;
    out(variant.after_change);
    Student shown = as_shown(r);
    // Each %*s takes two arguments, the width and then the text, so the two must move together.
    // The num is made a long because %ld needs one and a variable argument list does not convert
    // it.
    outf(kModifyRow, long{shown.num}, field_width(shown.name, 8), shown.name, field_width(shown.sex, 6),
         shown.sex, shown.age, field_width(shown.birth, 10), shown.birth, field_width(shown.addr, 10),
         shown.addr, field_width(shown.tel, 15), shown.tel, field_width(shown.mail, 20), shown.mail);
    // The save runs before the question is printed. When it fails, the new value stays in memory
    // and only the wording differs.
    out(save_table(N) ? kChanged : kChangedNotSaved);
    if (!read_yes_no(more_edits)) return false;
  }
  out(kBackToMenu);
  return read_yes_no(back_to_menu);
}

}  // namespace

void xiugai() {
  set_colors(0x5F);
  int back_to_menu = 1;
  while (back_to_menu == 1) {
    int whom;
    if (!ask_int(whom, show_whom_menu)) return;
    if (whom == kCancel) {
      clear_screen();
      back_to_menu = 0;
      continue;
    }
    // Another number shows the menu again, as back_to_menu is still 1. This also keeps the index
    // below at 0 or 1.
    if (whom != kByNumber && whom != kByName) continue;
    const Variant& variant = kVariants[whom - 1];
    Key key;
    key.field = whom == kByName ? &kNameField : &kNumberField;
    if (!ask_key(key, whom == kByName ? kNamePrompt : kNumberPrompt)) return;
    bool found = false;
    // The scan goes on after a match: with two records of one name, both are edited in turn, and
    // the answer given after the last decides whether the menu returns.
    for (int i = 0; i < N; ++i) {
      Student& r = s[i];
      if (!matches(r, key)) continue;
      found = true;
      if (!edit(r, variant, back_to_menu)) return;
    }
    // Asked only without a match, since edit has otherwise put this question already.
    if (!found) {
      out(variant.no_match);
      if (!read_yes_no(back_to_menu)) return;
    }
  }
}
