// The main menu loop: its screen, its choices, and how it ends.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string kThree = record(1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn") +
                           record(1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn") +
                           record(-3, "王五", "男", -1, "1999.3.3", "广州", "137", "ww@a.cn");

TEST(MainMenu, ListsAllRecordsAndEndsWithZero) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree);
  Result r = run_piped(dir, "6\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kMainMenu + kListHead +
                       " 1001     张三     男    18   2001.1.1   北京       13800000000    zs@a.cn             \n"
                       " 1002     李四     女    19   2000.2.2   上海       13900000000    ls@a.cn             \n"
                       "-3        王五     男   -1    1999.3.3   广州       137            ww@a.cn             \n" +
                       kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("newstudk.txt"), kThree);
  EXPECT_EQ(dir.read("xsxxk.txt"), kThree);
}

}  // namespace
