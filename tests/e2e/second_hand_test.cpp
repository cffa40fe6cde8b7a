// Another program that acts the moment the program has read the store file before a save, woken by
// inotify: whatever it writes there, in place or by a rename of its own, is in the store file or a backup
// afterwards, and the screen says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "harness.h"
#include "support/second_hand.h"

namespace {

const std::string kZhang = record({1002, "张三", "男", 18, "2001.1.1", "北京", "13800000000", "zs@a.cn"});
const std::string kLi = record({1001, "李四", "女", 19, "2000.2.2", "上海", "13900000000", "ls@a.cn"});
const std::string kWang = record({1003, "王五", "男", 20, "1999.3.3", "广州", "13700000000", "ww@a.cn"});

// Appends as `echo >>` does; false when the file it wrote into had no name left by the end of the write:
// it opened the old file before the save's exchange and wrote only after the save had compared it and
// found it unchanged, a moment that no program can close to another that holds the file open.
bool append(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return true;
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
  struct stat st {};
  bool named = fstat(fd, &st) == 0 && st.st_nlink > 0;
  close(fd);
  return named;
}

// As editors save: the whole text under a name of their own, renamed over the file.
bool save_by_rename(const TempDir& dir, const std::string& text) {
  std::string temp = dir.file(".editor.tmp");
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return true;
  ssize_t written = write(fd, text.data(), text.size());
  (void)written;
  close(fd);
  std::rename(temp.c_str(), dir.file("xsxxk.txt").c_str());
  return true;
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
    std::function<bool(const TempDir&)> act;  // false: it came too late to count (see append)
  } hands[] = {
      {"appending in place", [](const TempDir& dir) { return append(dir.file("xsxxk.txt"), kWang); }},
      {"saving by rename", [](const TempDir& dir) { return save_by_rename(dir, kZhang + kLi + kWang); }},
  };
  for (const Hand& hand : hands) {
    SCOPED_TRACE(hand.what);
    bool counted = false;
    for (int tries = 0; tries < 5 && !counted; ++tries) {  // a machine too busy for the hand tries again
      TempDir dir;
      dir.write("xsxxk.txt", kZhang + kLi);
      PtySession pty(dir);
      pty.read_until(kMenuPrompt);
      std::string told;
      {
        // At the end of the save's read of the store file, its check.
        auto other = std::make_unique<SecondHand>(
            dir.path(), IN_CLOSE_NOWRITE, [](const std::string& name) { return name == "xsxxk.txt"; },
            [&] { counted = hand.act(dir); });
        pty.send("7\n");  // sorting saves at once
        told = pty.read_until(kPressKeyShown);
        other.reset();  // a hand that a busy machine held back acts now
      }
      kill(pty.pid(), SIGKILL);
      pty.wait();
      if (!counted) continue;
      // A hand that came only after the save wrote into the new store file itself (the save's table is
      // then in none: the program still holds it, and keeps the file as a backup at its next save).
      std::vector<std::string> found = holding(dir, kWang);
      EXPECT_EQ(found.size(), 1u) << told << testing::PrintToString(dir.names());
      if (found == std::vector<std::string>{"xsxxk.txt.bak"}) {
        EXPECT_NE(told.find("在保存的同时被其他程序改动，已把它改动后的样子另存为 xsxxk.txt.bak。"),
                  std::string::npos)
            << told;
        EXPECT_EQ(dir.read("xsxxk.txt"), kLi + kZhang);
      }
    }
    EXPECT_TRUE(counted) << "every try wrote into a file that had lost its name";
  }
}

}  // namespace
