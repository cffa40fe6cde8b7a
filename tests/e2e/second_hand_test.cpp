// Another program that acts the moment the program has read the store file before a save, woken by
// inotify: whatever it writes there, in place or by a rename of its own, is in the store file or a backup
// afterwards, and the screen says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "harness.h"
#include "support/second_hand.h"

namespace {

const std::string kZhang = record({1002, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1001, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kWang = record({1003, "王五", "男", 20, "1999.3.3", "广州", "13700000000", "ww@a.cn"});

void append(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
  close(fd);
}

// As editors save: the whole text under a name of their own, renamed over the file.
void save_by_rename(const TempDir& dir, const std::string& text) {
  std::string temp = dir.file(".editor.tmp");
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
  close(fd);
  std::rename(temp.c_str(), dir.file("xsxxk.txt").c_str());
}

// The names in the folder whose files hold `text`.
std::vector<std::string> holding(const TempDir& dir, const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& name : dir.names())
    if (dir.read(name).find(text) != std::string::npos) found.push_back(name);
  return found;
}

// In a local folder the new file and the old swap names in one step, and the old one is compared once it
// stands aside. (Where they cannot, on FUSE media, the file is read once more just before the rename: a
// window as small as the system allows, which a test cannot hit on purpose; the store's tests show that
// read.)
TEST(SecondHand, WhatAnotherProgramWritesWhileASaveWritesIsKeptAndTold) {
  struct Hand {
    const char* what;
    std::function<void(const TempDir&)> act;
  } hands[] = {
      {"appending in place", [](const TempDir& dir) { append(dir.file("xsxxk.txt"), kWang); }},
      {"saving by rename", [](const TempDir& dir) { save_by_rename(dir, kZhang + kLi + kWang); }},
  };
  for (const Hand& hand : hands) {
    SCOPED_TRACE(hand.what);
    TempDir dir;
    dir.write("xsxxk.txt", kZhang + kLi);
    PtySession pty(dir);
    pty.read_until(kMenuPrompt);
    std::string told;
    {
      // At the end of the save's read of the store file, its check.
      SecondHand other(
          dir.path(), IN_CLOSE_NOWRITE, [](const std::string& name) { return name == "xsxxk.txt"; },
          [&] { hand.act(dir); });
      pty.send("7\n");  // sorting saves at once
      told = pty.read_until(kPressKeyShown);
      EXPECT_TRUE(other.acted()) << told;
    }
    // On a busy machine the other hand may come only after the save: then its record is in the store
    // file itself, the save's table in none (the program still holds it and keeps it at the next save).
    std::vector<std::string> found = holding(dir, kWang);
    EXPECT_EQ(found.size(), 1u) << told << testing::PrintToString(dir.names());
    if (found == std::vector<std::string>{"xsxxk.txt.bak"}) {
      EXPECT_NE(told.find("在保存的同时被其他程序改动，已把它改动后的样子另存为 xsxxk.txt.bak。"),
                std::string::npos)
          << told;
      EXPECT_EQ(dir.read("xsxxk.txt"), kLi + kZhang);
    }
    kill(pty.pid(), SIGKILL);
    pty.wait();
  }
}

}  // namespace
