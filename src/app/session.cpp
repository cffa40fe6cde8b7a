#include "app/session.h"

#include <cstdio>

#include "app/load_report.h"
#include "app/screens.h"
#include "console/read.h"
#include "console/terminal.h"
#include "ops/notice.h"
#include "ops/screens.h"
#include "store/store_file.h"

namespace {

constexpr char kA[] = "     |==========================================|\n";
constexpr char kB[] = "     |                                          |\n";
// The menu, line by line as it shows.
// clang-format off
constexpr const char* kMainMenu[] = {
    "\n\n",
    kA,
    kB,
    "     |         欢迎使用青桐名册登记平台         |\n",
    kB,
    kA,
    kB,
    "     |              云岚科技书院                |\n",
    kB,
    "     |          请选择你要进行的操作            |\n",
    kB,
    kA,
    kB,
    "     |          1:帮助        2:添加信息        |\n",
    kB,
    "     |          3:修改信息    4:删除信息        |\n",
    kB,
    "     |          5:查询信息    6:显示所有信息    |\n",
    kB,
    "     |          7.排序        8.退出            |\n",
    kB,
    "     |               2019.1.05                  |\n",
    kA,
    "\n\n   请输入您的选择: ",
};
// clang-format on

constexpr char kReadConverted[] =
    "\n注意：%s 是 %s 文本，已按 %s 读入；原文件将在第一次保存前另存为 %s，此后以 GBK 保存。";
constexpr char kNotLoadedWhole[] = "\n注意：%s %s，已读入 %d 条记录；原文件将在第一次保存前另存为 %s。";
constexpr char kAlsoFlawed[] = "\n注意：%s %s。";
// The main menu's height and a listing row's width.
constexpr int kScreenLines = 27, kScreenColumns = 88;
constexpr char kWindowTooSmall[] =
    "\n注意：本程序的画面需要至少 %d 列、%d 行的终端窗口，当前窗口为 %d 列、%d 行。";

constexpr char kAllLost[] =
    "\n保存失败：xsxxk.txt 和 newstudk.txt 都未能写入，上次保存以后的改动将随程序结束而丢失。";
constexpr char kOnlyInSnapshot[] =
    "\n注意：xsxxk.txt 未能写入，上次保存以后的改动只在 newstudk.txt 中；下次启动前请用 newstudk.txt "
    "替换 xsxxk.txt，否则这些改动不会被读入。";
constexpr char kRescued[] =
    "\n注意：xsxxk.txt 和 newstudk.txt 都未能写入；为免丢失，这 %d 条记录已另存为 "
    "%s（只有你能读）。要恢复它们："
    "把这个文件复制到登记表所在的目录，先把那里原有的 xsxxk.txt（如果有）改名留存，再把它改名为 xsxxk.txt。";
constexpr char kTryAgain[] = "\n是否重试：(Y/N)";
constexpr char kSnapshotKept[] =
    "\n注意：newstudk.txt 比 xsxxk.txt 新，内容也不同，可能是上次运行未能写入 xsxxk.txt 时只留在其中的改动；"
    "已把它另存为 %s。";
constexpr char kSnapshotNotKept[] =
    "\n注意：newstudk.txt 比 xsxxk.txt 新，内容也不同，可能是上次运行未能写入 xsxxk.txt 时只留在其中的改动，"
    "但未能另存（%s）；在它另存之前，本程序不会改写它。";

// Each notice about the file's load on a screen of its own, before the first menu.
void tell_load(const Load& load) {
  if (load.converted_from) {
    clear_screen();
    tellf(kReadConverted, kStoreFile, load.converted_from, load.converted_from,
          shown_name(store_backup_name()).c_str());
  }
  if (load.status != Load::whole) {
    clear_screen();
    tellf(kNotLoadedWhole, kStoreFile, why_not_whole(load), load.count,
          shown_name(store_backup_name()).c_str());
  }
  // A flaw that the status does not tell has a line of its own.
  const struct {
    Load::Status flaw;
    bool found;
  } flaws[] = {{Load::not_characters, load.stray_bytes},
               {Load::zero_byte, load.zero_bytes},
               {Load::word_cut, load.cut_words}};
  for (auto [flaw, found] : flaws) {
    if (!found || load.status == flaw) continue;
    clear_screen();
    Load flawed = load;
    flawed.status = flaw;
    tellf(kAlsoFlawed, kStoreFile, why_not_whole(flawed));
  }
}

// A console that can be made large enough is; otherwise the screens keep their shape in a smaller window,
// and its user is told once why they scroll and wrap.
void tell_if_window_too_small() {
  fit_window(kScreenColumns, kScreenLines);
  int columns, lines;
  if (!window_size(columns, lines) || (columns >= kScreenColumns && lines >= kScreenLines)) return;
  clear_screen();
  tellf(kWindowTooSmall, kScreenColumns, kScreenLines, columns, lines);
}

// A snapshot that may hold the only copy of a run's changes is kept before this run replaces it.
void keep_snapshot() {
  SnapshotKept snapshot = keep_newer_snapshot();
  if (!snapshot.kept && !snapshot.error) return;
  clear_screen();
  if (snapshot.kept)
    tellf(kSnapshotKept, shown_name(snapshot.backup).c_str());
  else
    tellf(kSnapshotNotKept, why_failed(snapshot.error));
}

// Writes the table as a rescue copy in the user's own folder; true, with its name, when it was written.
bool rescue_table(std::string& name) {
  std::string folder = rescue_folder();
  return !folder.empty() && write_rescue_copy(folder, name);
}

// Writes the snapshot, and the table when its last save failed; at a terminal the user may try again
// after making room, say, unless the register's folder is gone, which no try brings back. When neither
// file can be written, the table is written once as a rescue copy. True when both files hold the table.
bool save_at_the_end() {
  std::string rescue;
  bool rescued = false;
  for (;;) {
    EndOfRun end = write_snapshot();
    if (end.store_saved) return end.snapshot_written;  // the register itself is on disk
    if (!end.snapshot_written && !rescued) rescued = rescue_table(rescue);
    if (end.snapshot_written)
      out(kOnlyInSnapshot);
    else if (rescued)
      outf(kRescued, N, shown_name(rescue).c_str());
    else
      out(kAllLost);
    bool may_succeed = store_whereabouts().state != Whereabouts::no_path;
    if (!may_succeed || !typing_at_terminal() || input_ended()) return false;
    int again = 0;
    out(kTryAgain);
    if (!read_yes_no(again) || again != 1) return false;
  }
}

void show_main_menu() {
  clear_screen();
  out_lines(kMainMenu);
}

// The screen of each menu choice from 1 on, and whether the listing follows it to show the change.
struct Choice {
  void (*screen)();
  bool then_list;
};
constexpr Choice kChoices[] = {
    {help, false},  {Add, true},      {xiugai, true}, {shanchu, true},
    {Found, false}, {Display, false}, {paixu, true},  {Exit, false},
};
constexpr int kFarewell = 8;

// Runs what a menu choice stands for; the farewell ends the loop. Any other number does nothing.
void run(int& choice) {
  if (choice < 1 || choice > kFarewell) return;
  const Choice& chosen = kChoices[choice - 1];
  chosen.screen();
  if (chosen.then_list) Display();
  if (choice == kFarewell) choice = 0;
}

}  // namespace

int run_session() {
  Load load = READ();
  if (!load.usable()) {
    tell_refusal(load);
    return 1;
  }
  set_colors(0x9F);
  tell_if_window_too_small();
  tell_load(load);
  keep_snapshot();
  int choice = 1;
  while (choice != 0) {
    if (!ask_int(choice, show_main_menu)) break;
    run(choice);
    if (input_ended()) break;
    press_any_key();
  }
  if (input_ended()) out("\n");
  return save_at_the_end() ? 0 : 1;
}
