// Typing at the program: whole characters erased, lines that end inside a character, an input left
// non-blocking, and values that do not fit their field told as they are stored.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "../gbk_locale.h"
#include "harness.h"

namespace {

const std::string kZhang = record({7, "张三", "男", 18, "b", "a", "t", "m"});

// Types one record into the add screen of a terminal session at its menu, `name` as it is typed; returns
// what the terminal showed after the name's prompt, up to the next one.
std::string add_at_terminal(PtySession& pty, const std::string& name) {
  pty.send("2\n");
  pty.read_until("请输入添加个数n:");
  pty.send("1\n");
  pty.read_until("学号：");
  pty.send("7\n");
  pty.read_until("名字：");
  pty.send(name);
  std::string shown = pty.read_until("性别：");
  pty.send("男\n18\nb\na\nt\nm\n");
  pty.read_until("请选择1-2：");
  pty.send("2\n");
  pty.read_until(kPressKeyShown);
  pty.send("k");
  pty.read_until(kMenuPrompt);
  pty.send("0\n");
  pty.read_until(kPressKeyShown);
  pty.send("k");
  return shown.substr(0, shown.size() - std::string("性别：").size());
}

// The program edits the line itself, in a mode of its own that it gives back after the line.
TEST(Typing, BackspaceErasesAWholeCharacterAndTheModeComesBack) {
  TempDir dir;
  PtySession pty(dir);
  termios before = pty.mode_as_found();
  pty.read_until(kMenuPrompt);
  termios editing = pty.mode(), expected = editing_mode(before);
  EXPECT_EQ(editing.c_lflag, expected.c_lflag);
  EXPECT_EQ(editing.c_iflag, expected.c_iflag);
  add_at_terminal(pty, "张三四\x7f\x7f\n");
  EXPECT_EQ(pty.wait(), 0);
  EXPECT_EQ(pty.mode().c_iflag, before.c_iflag);
  EXPECT_EQ(pty.mode().c_lflag, before.c_lflag);
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(record({7, "张", "男", 18, "b", "a", "t", "m"})));
}

// Keys edit the typed line as at any prompt, by whole characters, and no key's escape sequence enters it.
TEST(Typing, KeysEditTheLineAndNeverEnterIt) {
  struct Case {
    const char* what;
    std::string typed, stored;
  } cases[] = {
      {"Left", "A\x1b[DB\r", "BA"},
      {"Home and End", "bc\x1b[Ha\x1b[Fd\r", "abcd"},
      {"their other sequences and keys", "bc\x1bOHa\x1bOFd\x1b[1~<\x1b[4~>\x01[\x05]\r", "[<abcd>]"},
      {"Delete and Backspace", "abcd\x1b[D\x1b[D\x1b[3~\x7f\r", "ad"},
      {"double-width characters",
       "张三李\x1b[D\x1b[D\x7f"
       "A\x1b[C\x1b[3~\r",
       "A三"},
      {"function keys, Ctrl and an arrow, Esc", "a\x1b[15~\x1bOP\x1b[1;5Cb\x1b\r", "ab"},
      {"Up and Down, back to the line typed", "x\x1b[A\x1b[By\r", "xy"},
      {"Up twice: the line before the last", "\x1b[A\x1b[A张\r", "1张"},
      {"a key of Ctrl and a letter",
       "a\x07\x12"
       "b\r",
       "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtySession pty(dir);
    pty.read_until(kMenuPrompt);
    std::string shown = add_at_terminal(pty, c.typed);
    EXPECT_EQ(pty.wait(), 0);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(record({7, c.stored, "男", 18, "b", "a", "t", "m"})));
    EXPECT_EQ(shown.find("注意"), std::string::npos) << shown;
  }
}

// Home moves back over the line alone, two columns for each double-width character, never to the
// start of the row where the prompt stands; a byte that is no character shows as '?' and is told.
TEST(Typing, TheEditedLineIsDrawnAfterThePromptByWholeCharacters) {
  struct Case {
    std::string typed, shown, stored;
  } cases[] = {
      {"张三\x1b[HA\r", "张三\x1b[4DA张三\x1b[4D\x1b[4C\r\n", "A张三"},
      {"a\xff"
       "b\x1b[D\x1b[D\x1b[3~\r",
       "a?b\x1b[D\x1b[Db\x1b[J\x1b[D\x1b[C\r\n", "ab"},
      {"a\xff"
       "b\r",
       "a?b\r\n注意：其中有不是字符的字节，已换成“?”，保存为“a?b”。\r\n", "a?b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    PtySession pty(dir);
    pty.read_until(kMenuPrompt);
    std::string shown = add_at_terminal(pty, c.typed);
    EXPECT_TRUE(shown.starts_with(c.shown)) << shown;
    EXPECT_EQ(pty.wait(), 0);
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(record({7, c.stored, "男", 18, "b", "a", "t", "m"})));
  }
}

// What is typed ahead, lines and all, arrives whole: each line is edited as it comes to be read.
TEST(Typing, LinesTypedAheadArriveWhole) {
  TempDir dir;
  PtySession pty(dir);
  pty.read_until(kMenuPrompt);
  pty.send("2\r1\r7\rA\x1b[DB\r男\r18\rb\ra\rt\rm\r2\r");
  pty.read_until(kPressKeyShown);
  pty.send("k");
  pty.read_until(kMenuPrompt);
  EXPECT_EQ(pty.leave(), 0);
  EXPECT_EQ(utf8(dir.read("xsxxk.txt")), utf8(record({7, "BA", "男", 18, "b", "a", "t", "m"})));
}

// A GBK terminal's lines are no UTF-8: its mode stays as it is.
TEST(Typing, AGbkTerminalReadsWithoutIutf8) {
  TestLocale locale("GBK");
  if (!locale.made()) GTEST_SKIP() << "no GBK locale can be compiled here (localedef is missing)";
  TempDir dir;
  PtySession pty(dir, locale.environment());
  pty.read_until(gbk(kMenuPrompt));
  EXPECT_EQ(pty.mode().c_iflag & IUTF8, 0u);
  pty.send("0\n");
  pty.read_until(gbk(kPressKeyShown));
  pty.send("k");
  EXPECT_EQ(pty.wait(), 0);
}

// A lead byte and then Enter: the line is acted on at its Enter, the broken byte standing as '?'.
TEST(Typing, ALineThatEndsInsideACharacterIsTakenAtItsEnter) {
  for (std::string broken : {"\xe5", "\xe5\xbc", "\xf0\xa0\x80"}) {
    TempDir dir;
    PtySession pty(dir);
    pty.read_until(kMenuPrompt);
    pty.send("9" + broken + "\n");
    pty.read_until(kPressKeyShown);
    pty.send("k");
    pty.read_until(kMenuPrompt);  // the '?' that the broken bytes became is no number: the menu again
    pty.read_until(kMenuPrompt);
    EXPECT_EQ(pty.leave(), 0);
  }
}

// A standard input that another program left non-blocking has nothing to read yet, which is no end.
TEST(Typing, ANonBlockingInputIsWaitedFor) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  PtySession pty(dir, {}, [] { fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK); });
  pty.read_until(kMenuPrompt);
  EXPECT_EQ(pty.read_for(200), "");
  pty.send("6\n");
  EXPECT_NE(pty.read_until(kPressKeyShown).find("张三"), std::string::npos);
  EXPECT_EQ(pty.read_for(200), "");  // the key wait waits too
  pty.send("k");
  pty.read_until(kMenuPrompt);
  EXPECT_EQ(pty.leave(), 0);
  EXPECT_TRUE(dir.exists("newstudk.txt"));
}

// A value that is cut to its field, or has bytes that are no character, is told right after it.
TEST(Typing, AStoredValueThatDoesNotFitIsTold) {
  struct Case {
    std::string input, after_prompt, stored;
  } cases[] = {
      {"2\n1\n7 张三 男 18 2001.10.10 上海市浦东新区 t m\n2\n0\n",
       "出生日期：注意：此项最多 9 个字节，只保存了“2001.10.1”。\n"
       "地址：注意：此项最多 9 个字节，只保存了“上海市浦”。\n电话号码：",
       utf8(record({7, "张三", "男", 18, "2001.10.1", "上海市浦", "t", "m"}))},
      {"2\n1\n7 张\xff 男 18 b a t m\n2\n0\n",
       "名字：注意：其中有不是字符的字节，已换成“?”，保存为“张?”。\n性别：",
       utf8(record({7, "张?", "男", 18, "b", "a", "t", "m"}))},
      {"2\n1\n7 张三 男 18 b 北京\xff海淀区 t m\n2\n0\n",
       "地址：注意：此项最多 9 "
       "个字节，且其中有不是字符的字节（已换成“?”），只保存了“北京?海淀”。\n电话号码：",
       utf8(record({7, "张三", "男", 18, "b", "北京?海淀", "t", "m"}))},
      // A typed '?' is a character like any other; a byte cut away is not stored, so not told either.
      {"2\n1\n7 张? 男 18 b 北京海淀区\xff t m\n2\n0\n",
       "名字：性别：年龄：出生日期：地址：注意：此项最多 9 个字节，只保存了“北京海淀”。\n电话号码：",
       utf8(record({7, "张?", "男", 18, "b", "北京海淀", "t", "m"}))},
      // Control characters, ASCII, C1 (U+009B in UTF-8) and DEL, are left out.
      {"2\n1\n7 A\x1b[DB 男 18 b a t \xc2\x9bm\x7f\n2\n0\n",
       "名字：注意：其中有控制字符（已去掉），保存为“A[DB”。\n性别：年龄：出生日期：地址：电话号码：mail："
       "注意：其中有控制字符（已去掉），保存为“m”。\n",
       utf8(record({7, "A[DB", "男", 18, "b", "a", "t", "m"}))},
      {"2\n1\n7 张三 男 18 b 北京\xff\x01海淀区 t m\n2\n0\n",
       "地址：注意：此项最多 9 个字节，且其中有不是字符的字节（已换成“?”），且其中有控制字符（已去掉），"
       "只保存了“北京?海淀”。\n电话号码：",
       utf8(record({7, "张三", "男", 18, "b", "北京?海淀", "t", "m"}))},
      {"3\n1\n7\n3\n2001.10.10\nn\nn\n0\n",
       "新出生日期：注意：此项最多 9 个字节，只保存了“2001.10.1”。\n修改后数据如下：\n",
       utf8(record({7, "张三", "男", 18, "2001.10.1", "a", "t", "m"}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TempDir dir;
    if (c.input[0] == '3') dir.write("xsxxk.txt", kZhang);
    Result r = run_piped(dir, c.input);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(c.after_prompt), std::string::npos) << r.out;
    EXPECT_EQ(utf8(dir.read("xsxxk.txt")), c.stored);
  }
}

// Keys and answers are not stored: a long one is not told.
TEST(Typing, KeysAndAnswersAreNotTold) {
  TempDir dir;
  dir.write("xsxxk.txt", kZhang);
  Result r = run_piped(dir, "5\n2\n张三李四王五赵六\nn\xff\n3\n2\n张三李四王五赵六\nn\n0\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("查无此人！"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("对不起！您查询的数据不存在！"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("注意："), std::string::npos) << r.out;
}

}  // namespace
