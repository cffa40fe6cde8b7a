// The line editor's echo where the pseudo-terminal tests cannot easily look: lines that wrap in a narrow
// window, a prompt with colours, and the line drawn again.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Types `keys` and returns the echo; `step` gets the last step.
std::string type(LineEditor& editor, std::string_view keys, LineEditor::Step* step = nullptr) {
  std::string echo;
  LineEditor::Step last = LineEditor::Step::more;
  for (char c : keys) last = editor.take(static_cast<unsigned char>(c), echo);
  if (step) *step = last;
  return echo;
}

// The tests build with the program's GBK literals: the UTF-8 of a terminal is spelled out.
const std::string kZhang = "\xe5\xbc\xa0";  // 张, two columns wide
// "名字：" in colour: six columns, the colours none; four more fill the row of a window ten wide.
const std::string kPrompt = "\x1b[0;97;104m\xe5\x90\x8d\xe5\xad\x97\xef\xbc\x9a";

TEST(LineEditor, MovesOverRowsWhenTheLineWraps) {
  LineEditor editor;
  editor.start(kPrompt, 10, decode_utf8, 64);
  EXPECT_EQ(type(editor, "abcd"), "abcd \r");  // the cursor goes to the next row at once
  EXPECT_EQ(type(editor, "\x1b[H"), "\x1b[A\x1b[6C");
  EXPECT_EQ(type(editor, "\x1b[3~"), "bcd\x1b[J\x1b[3D");
  LineEditor::Step step;
  EXPECT_EQ(type(editor, "\r", &step), "\x1b[3C\n");
  EXPECT_EQ(step, LineEditor::Step::line);
  EXPECT_EQ(editor.line(), "bcd\n");
}

TEST(LineEditor, ADoubleWidthCharacterThatDoesNotFitStartsTheNextRow) {
  LineEditor editor;
  editor.start(kPrompt, 10, decode_utf8, 64);
  EXPECT_EQ(type(editor, "abc"), "abc");
  EXPECT_EQ(type(editor, kZhang), " " + kZhang);  // the last column stays blank
  EXPECT_EQ(type(editor, "\x1b[D"), "\x1b[2D");   // onto it, on the next row
  EXPECT_EQ(type(editor, "\x7f"), "\x1b[A\x1b[8C" + kZhang + " \r\x1b[J\x1b[A\x1b[8C");  // it fits again
}

TEST(LineEditor, TakesNoControlAndDrawsTheLineAgain) {
  LineEditor editor;
  editor.start(kPrompt, 80, decode_utf8, 64);
  LineEditor::Step step;
  EXPECT_EQ(type(editor, "a\xc2\x9b\x1b", &step), "a");  // U+009B is no text; Esc may begin a key
  EXPECT_EQ(step, LineEditor::Step::soon);
  EXPECT_EQ(editor.no_more(), LineEditor::Step::more);  // it was the Esc key alone
  EXPECT_EQ(type(editor, "b\x1b[D"), "b\x1b[D");
  std::string echo;
  editor.redraw(80, echo);  // after the prompt, shown again
  EXPECT_EQ(echo, "ab\x1b[D");
  EXPECT_EQ(type(editor, "\x04"), "\x1b[J");  // Ctrl-D on a line deletes
  EXPECT_EQ(type(editor, "\x15"), "\x1b[D\x1b[J");
  EXPECT_EQ(type(editor, "\x04", &step), "");
  EXPECT_EQ(step, LineEditor::Step::end);  // and on an empty one ends the input
}

TEST(LineEditor, ErasesTheWordBeforeTheCursorAndTheRestOfTheLine) {
  LineEditor editor;
  editor.start("", 80, decode_utf8, 64);
  EXPECT_EQ(type(editor, "ab cd\x17"), "ab cd\x1b[2D\x1b[J");        // Ctrl-W
  EXPECT_EQ(type(editor, "\x01\x1b[C\x0b"), "\x1b[3D\x1b[C\x1b[J");  // Ctrl-A, Right, Ctrl-K
  type(editor, "\r");
  EXPECT_EQ(editor.line(), "a\n");
}

TEST(LineEditor, KeepsTheRoomOfTheLineForItsEnter) {
  LineEditor editor;
  editor.start("", 80, decode_utf8, 4);
  EXPECT_EQ(type(editor, "abcd" + kZhang + "\r"), "abc\n");
  EXPECT_EQ(editor.line(), "abc\n");
}

// Bytes shown apart as '?' are handed on as bytes that no conversion joins, in the line and in the
// history alike.
TEST(LineEditor, HandsOnEachGlyphShownAsAQuestionMarkAsNoCharacter) {
  LineEditor editor;
  editor.start("", 80, decode_utf8, 64);
  EXPECT_EQ(type(editor,
                 "\xe4\xb8"
                 "a\x7f\x80"),
            "??a\x1b[D\x1b[J?");
  type(editor, "\r");
  const std::string broken(3, LineEditor::kNotCharacter);
  EXPECT_EQ(editor.line(), broken + "\n");
  editor.start("", 80, decode_utf8, 64);
  EXPECT_EQ(type(editor, "\x1b[A"), "???");
  type(editor, "\r");
  EXPECT_EQ(editor.line(), broken + "\n");
}

// A mark that takes no column belongs to the character before it, typed or brought back from the
// history: Left moves over both, and Backspace erases both.
TEST(LineEditor, MovesOverACharacterAndItsMarkAsOne) {
  const std::string e_acute = "e\xcc\x81";  // e and a combining acute
  LineEditor editor;
  editor.start("", 80, decode_utf8, 64);
  type(editor, e_acute + "x\x1b[D\x1b[DY\r");
  EXPECT_EQ(editor.line(), "Y" + e_acute + "x\n");
  editor.start("", 80, decode_utf8, 64);
  type(editor, "\x1b[A\x1b[D\x1b[DZ\x1b[C\x7f\r");
  EXPECT_EQ(editor.line(), "YZx\n");
}

// A double-width character of the prompt that does not fit at the margin starts the next row, as the
// terminal puts it; the line goes on after it there.
TEST(LineEditor, FollowsThePromptAsTheTerminalWrapsIt) {
  LineEditor editor;
  editor.start("\xe5\x90\x8d\xe5\xad\x97\xef\xbc\x9a", 5, decode_utf8, 64);  // 名字：, 5 columns wide
  EXPECT_EQ(type(editor, "abc"), "abc \r");  // a, b, c fill the second row after its "："
  EXPECT_EQ(type(editor, "\x01"), "\x1b[A\x1b[2C");
}

}  // namespace
