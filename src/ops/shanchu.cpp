/*
 * Deletes records found by number or name, one a turn, and saves the table once at the end. Until
 * then the deletions exist only in memory, so the loop is left by break and not by return:
 * save_table still runs when the input ends halfway.
 */
#include <algorithm>

#include "console/read.h"
#include "console/terminal.h"
#include "ops/key.h"
#include "ops/notice.h"
#include "ops/screens.h"

namespace {

constexpr char kD[] = "     |===========================|\n";
constexpr char kE[] = "     |              |            |\n";
// clang-format off
constexpr const char* kMenu[] = {
    kD,
    "     |          删除方式         |\n",
    kE,
    "     |    1:学号    |   2:姓名   |\n",
    kE,
    kD,
};
// clang-format on
constexpr char kChooseKind[] = "请选择删除的类型1-2：";
constexpr int kByNumber = 1, kByName = 2;

constexpr char kNumberPrompt[] = "请输入删除的学生学号：";
constexpr int kNumberWidth = 16;
constexpr char kNamePrompt[] = "请输入删除的姓名：";

constexpr char kDeletedByNumber[] = "删除成功！";
constexpr char kDeletedByName[] = "删除成功！\n";
constexpr char kMore[] = "是否继续删除【Y/N】";
constexpr char kNothingFound[] = "没有找到要删除的信息！是否继续删除【Y/N】：";

void show_menu() {
  out_lines(kMenu);
  out(kChooseKind);
}

}  // namespace

void shanchu() {
  set_colors(0x5F);
  clear_screen();  // once: each later menu stands below what is on the screen
  int more = 1;
  while (more != 0) {
    int kind;
    if (!ask_int(kind, show_menu)) break;
    if (kind != kByNumber && kind != kByName) continue;
    Key key;
    key.field = kind == kByName ? &kNameField : &kNumberField;
    // The width matters only for a number; ask_key does not use it for a name.
    if (!ask_key(key, kind == kByName ? kNamePrompt : kNumberPrompt, kNumberWidth)) break;
    // Only the first match goes in one turn.
    Student* match = std::find_if(s, s + N, [&key](const Student& r) { return matches(r, key); });
    if (match == s + N) {
      out(kNothingFound);
    } else {
      // With N = 4 and a match at s[1], s[2] and s[3] move down one slot and N becomes 3; the old
      // s[3] stays behind, outside the table. A match in the last slot copies nothing.
      std::copy(match + 1, s + N, match);  // closes the gap, keeping the order
      --N;
      out(kind == kByNumber ? kDeletedByNumber : kDeletedByName);
      out(kMore);
    }
    if (!read_yes_no(more)) break;
  }
  save_table(N);
}
