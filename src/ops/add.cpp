/*
 * Adds records to the end of the table in memory, in batches: asks how many, reads each into the
 * first free slot and saves after each one. N moves on only once a record is complete, so a
 * half-typed one in s[N] stays outside the table. A complete record counts whether or not its save
 * succeeds, since the table in memory is kept either way.
 */
#include <iterator>

#include "console/read.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "ops/screens.h"
#include "store/record.h"

namespace {

constexpr char kStars[] = "     ****************************\n";
constexpr char kStarSide[] = "     *                          *\n";
constexpr char kAskCount[] = "     *     请输入添加个数n:     *\n";
constexpr const char* kCountBox[] = {kStars, kStarSide, kStarSide, kAskCount, kStarSide, kStarSide, kStars};

constexpr char kNextGroup[] = "\n\n  前一组值已输入完毕，请接着输入下一组值！\n";
constexpr char kTableFull[] = "\n登记表已满（最多 40 条记录），不能再添加。";

constexpr char kBorder[] = "     |==========================|\n";
constexpr char kSide[] = "     |                          |\n";
constexpr char kAskMore[] = "     |       是否继续增加？     |\n";
constexpr char kYesNo[] = "     |     1.是         2.否    |\n";
constexpr const char* kMoreBox[] = {kBorder, kSide, kAskMore, kSide, kYesNo, kSide, kBorder};
constexpr char kChoose[] = "  请选择1-2：";

// How the screen asks for each field of a new record.
// clang-format off
constexpr FieldPrompt kRecordPrompts[] = {
    {&kNumberField, "学号："},
    {&kNameField, "名字："},
    {&kSexField, "性别："},
    {&kAgeField, "年龄："},
    {&kBirthField, "出生日期："},
    {&kAddrField, "地址："},
    {&kTelField, "电话号码："},
    {&kMailField, "mail："},
};
// clang-format on
static_assert(std::size(kRecordPrompts) == std::size(kFields), "a new record has every field");

void show_box(std::span<const char* const> lines) {
  clear_screen();
  out_lines(lines);
}

// Reads the eight fields straight into r; false when the input ends first.
bool read_record(Student& r) {
  for (const FieldPrompt& asked : kRecordPrompts)
    if (!ask_record_field(asked.prompt, *asked.field, r)) return false;
  return true;
}

}  // namespace

void Add() {
  set_colors(0xCF);
  int more = 1;
  while (more == 1) {
    int n;
    if (!ask_int(n, [] { show_box(kCountBox); })) return;
    // A count of zero or less skips the batch and goes straight to the question.
    for (int i = 0; i < n; ++i) {
      // Tested before each record, because read_record writes straight into s[N]. With n = 5 and
      // two slots left, two records are added and saved, then the third pass tells the user and
      // ends the batch.
      if (N == STORE_CAPACITY) {
        tell(kTableFull);
        break;
      }
      if (!read_record(s[N])) return;  // a record half typed is not added
      if (n > 1) out(kNextGroup);
      // Slots 0 to N, the new one included, while N still counts the old records.
      save_table(N + 1);
      ++N;
    }
    if (!ask_int(more, [] {
          show_box(kMoreBox);
          out(kChoose);
        }))
      return;
  }
}
