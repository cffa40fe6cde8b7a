/*
 * Draws the farewell box on a cleared screen, in its own colours.
 */
#include "app/screens.h"
#include "console/terminal.h"

namespace {

constexpr char kB[] = "     |                                       |\n";
// The top border has no left-hand bar.
// clang-format off
constexpr const char* kFarewell[] = {
    "     ========================================|\n",
    kB,
    "     |          青桐名册登记平台             |\n",
    kB,
    "     |        青桐名册开发组  敬制           |\n",
    kB,
    "     |         期待您的再次使用 !            |\n",
    kB,
    "     |        云岚科技书院甲组0417           |\n",
    kB,
    "     |=======================================|\n",
};
// clang-format on

}  // namespace

// Only shows the box and returns; nothing here ends the process, so that is left to the caller.
void Exit() {
  set_colors(0x3F);
  clear_screen();
  out_lines(kFarewell);
}
