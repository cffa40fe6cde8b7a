// The start-up floor: shows the main menu, waits for an answer, and writes a snapshot of the size given
// as the only argument, the safe way. The least that a program can do to be ready at the menu and to end.
#include <unistd.h>

#include <cstdlib>

#include "floor_save.h"

namespace {

constexpr char kMainMenu[] =
    "\n\n"
    "     |==========================================|\n"
    "     |                                          |\n"
    "     |         欢迎使用青桐名册登记平台         |\n"
    "     |                                          |\n"
    "     |==========================================|\n"
    "     |                                          |\n"
    "     |              云岚科技书院                |\n"
    "     |                                          |\n"
    "     |          请选择你要进行的操作            |\n"
    "     |                                          |\n"
    "     |==========================================|\n"
    "     |                                          |\n"
    "     |          1:帮助        2:添加信息        |\n"
    "     |                                          |\n"
    "     |          3:修改信息    4:删除信息        |\n"
    "     |                                          |\n"
    "     |          5:查询信息    6:显示所有信息    |\n"
    "     |                                          |\n"
    "     |          7.排序        8.退出            |\n"
    "     |                                          |\n"
    "     |               2019.1.05                  |\n"
    "     |==========================================|\n"
    "\n\n   请输入您的选择: ";

}  // namespace

int main(int argc, char** argv) {
  if (write(STDOUT_FILENO, kMainMenu, sizeof kMainMenu - 1) != sizeof kMainMenu - 1) return 1;
  char answer[64];
  if (read(STDIN_FILENO, answer, sizeof answer) < 0) return 1;
  static char snapshot[1 << 16];
  size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
  if (size > sizeof snapshot) return 2;
  save_safely("newstudk.txt", snapshot, size);
  return 0;
}
