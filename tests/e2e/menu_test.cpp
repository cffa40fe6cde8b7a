// The main menu loop: its screen, its choices, and how it ends.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "harness.h"

namespace {

const std::string kThree = record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                           record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}) +
                           record({-3, "王五", "男", -1, "1999.3.3", "广州", "137", "ww@a.cn"});

TEST(MainMenu, ListsAllRecordsAndEndsWithZero) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree);
  Result r = run_piped(dir, "6\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            kMainMenu + kListHead +
                " 1001     张三     男    18   2001.1.1   北京       13800000000    zs@a.cn             \n"
                " 1002     李四     女    19   2000.2.2   上海       13900000000    ls@a.cn             \n"
                "-3        王五     男   -1    1999.3.3   广州       137            ww@a.cn             \n" +
                kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("newstudk.txt"), kThree);
  EXPECT_EQ(dir.read("xsxxk.txt"), kThree);
}

}  // namespace

namespace {

TEST(MainMenu, UnknownNumbersAndNonNumbersShowTheMenuAgain) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree);
  // After a listing, letters must not repeat it: the menu comes back and waits for a number.
  Result r = run_piped(dir, "9\n-1\n6\nabc 6\n2147483648\n-2147483649\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  std::string listing =
      kListHead +
      " 1001     张三     男    18   2001.1.1   北京       13800000000    zs@a.cn             \n"
      " 1002     李四     女    19   2000.2.2   上海       13900000000    ls@a.cn             \n"
      "-3        王五     男   -1    1999.3.3   广州       137            ww@a.cn             \n";
  EXPECT_EQ(r.out, kMainMenu + kPressKey + kMainMenu + kPressKey + kMainMenu + listing + kPressKey +
                       kMainMenu + kMainMenu + kMainMenu + kMainMenu + kPressKey);
}

TEST(MainMenu, EndOfInputWritesTheSnapshotAndExitsWithZero) {
  for (const char* input : {"", "6\n", "6\n12x"}) {
    TempDir dir;
    dir.write("xsxxk.txt", kThree);
    Result r = run_piped(dir, input);
    EXPECT_EQ(r.exit_code, 0) << input;
    EXPECT_TRUE(r.out.ends_with(kMainMenu + "\n")) << r.out;
    EXPECT_EQ(dir.read("newstudk.txt"), kThree) << input;
    EXPECT_EQ(dir.read("xsxxk.txt"), kThree) << input;
  }
}

TEST(MainMenu, WithoutAStoreFileTheRegisterIsEmpty) {
  TempDir dir;
  Result r = run_piped(dir, "6\n0\n");
  EXPECT_EQ(r.out, kMainMenu + kListHead + kPressKey + kMainMenu + kPressKey);
  EXPECT_EQ(dir.read("newstudk.txt"), "");
  EXPECT_FALSE(dir.exists("xsxxk.txt"));
}

TEST(StartUp, SaysOnceWhenTheStoreFileDoesNotLoadWhole) {
  struct Case {
    std::string file;
    std::string notice;
  } cases[] = {
      {kThree + "1004 赵六 男 十八",
       "\n注意：xsxxk.txt 中有不符合格式的内容，已读入 4 条记录；原文件将在第一次保存前另存为 "
       "xsxxk.txt.bak。"},
      {kThree + gbk("1004\n赵六\n"),
       "\n注意：xsxxk.txt 的最后一条记录不完整，缺少的文字项以“-”补上，已读入 4 "
       "条记录；原文件将在第一次保存前另存为 xsxxk.txt.bak。"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("xsxxk.txt", c.file);
    Result r = run_piped(dir, "0\n");
    EXPECT_EQ(r.out, c.notice + kPressKey + kMainMenu + kPressKey);
    EXPECT_EQ(dir.read("xsxxk.txt"), c.file);  // nothing rewrote it
    EXPECT_FALSE(dir.exists("xsxxk.txt.bak"));
  }
}

TEST(StartUp, ACutShortRecordIsListedAndWrittenBackWhole) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree + gbk("1004\n赵六\n"));
  Result r = run_piped(dir, "7\n0\n");  // sorting saves the table
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(
      r.out.find(
          "\n 1004     赵六     -     0    -          -          -              -                   \n"),
      std::string::npos)
      << r.out;
  EXPECT_EQ(dir.read("xsxxk.txt"),
            record({-3, "王五", "男", -1, "1999.3.3", "广州", "137", "ww@a.cn"}) +
                record({1001, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"}) +
                record({1002, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"}) +
                record({1004, "赵六", "-", 0, "-", "-", "-", "-"}));
  EXPECT_EQ(dir.read("xsxxk.txt.bak"), kThree + gbk("1004\n赵六\n"));
}

}  // namespace

namespace {

// A save that fails (here: the file may not grow past its size) is told, keeps the old file whole and
// leaves no temporary; the listing then shows the table as typed, not the old file.
TEST(FailedSave, IsToldAndTheListingKeepsWhatWasTyped) {
  TempDir dir;
  dir.write("xsxxk.txt", kThree);
  Result r = run_piped(dir, "2\n1\n1004 赵六 男 20 2002.4.4 深圳 136 zl@a.cn\n2\n0\n", {},
                       [] { limit_file_size(kThree.size() + 10); });
  EXPECT_EQ(r.exit_code, 1);  // not everything is on disk
  const std::string failed =
      "\n保存失败：xsxxk.txt 未能写入（文件超出大小限制），原来的文件保持不变，记录仍在内存中。" + kPressKey;
  EXPECT_NE(r.out.find("mail：" + failed), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 1004     赵六     男    20   2002.4.4   深圳       136            zl@a.cn"),
            std::string::npos)
      << r.out;
  // At the end the table gets one more try, then the snapshot fails the same way.
  EXPECT_TRUE(r.out.ends_with(kMainMenu + kPressKey + failed +
                              "\n保存失败：newstudk.txt 未能写入（文件超出大小限制）。" + kPressKey +
                              kAllLost))
      << r.out;
  EXPECT_EQ(dir.read("xsxxk.txt"), kThree);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"xsxxk.txt"});
}

}  // namespace

namespace {

// The listing shows the store file as it is now, into at most 40 slots, which then are the table.
TEST(Listing, ReadsTheStoreFileAfreshAndHoldsWhatItShows) {
  TempDir dir;
  dir.write("xsxxk.txt", record({1, "张三", "男", 18, "b", "a", "t", "m"}));
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  std::string changed;
  for (int i = 100; i < 140; ++i) changed += record({i, "李四", "女", 19, "b", "a", "t", "m"});
  dir.write("xsxxk.txt", changed);  // changed behind the program's back, by an editor say
  pty.send("6\n");
  std::string listing = pty.read_until("按任意键继续！");
  EXPECT_NE(listing.find(" 139 "), std::string::npos) << listing;
  EXPECT_EQ(listing.find("张三"), std::string::npos) << listing;
  pty.send("k");
  pty.read_until(kMenuPrompt);
  pty.leave();
  EXPECT_EQ(dir.read("newstudk.txt"), changed);
}

}  // namespace
