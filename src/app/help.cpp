/*
 * Draws a fixed greeting page: it sets the colours, clears the screen, then passes a table of
 * ready-made lines to out_lines.
 */
#include "app/screens.h"
#include "console/terminal.h"

namespace {

// The right-hand bars line up because each row fills 73 columns between them, a Chinese character
// taking two; changed wording needs its spaces adjusted.
constexpr char kH[] = "|=========================================================================|\n";
constexpr char kB[] = "|                                                                         |\n";
// The greeting stands above the box's top border.
// clang-format off
constexpr const char* kHelp[] = {
    "|                              您好!                                      |\n",
    kH,
    kB,
    "|                     欢迎进入青桐名册登记平台!                           |\n",
    kB,
    "|                请按照提示输入数字选择你要进行的操作!                    |\n",
    kB,
    "|                     改变学生信息会自动保存!                             |\n",
    kB,
    "|                           感谢您的使用!                                 |\n",
    kB,
    kH,
};
// clang-format on

}  // namespace

void help() {
  set_colors(0x57);
  clear_screen();
  out_lines(kHelp);
}
