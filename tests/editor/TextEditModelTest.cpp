// The edit's keys, characters and Edit commands on text, caret and selection, as a table: each
// row starts from a text with a selection, runs a script of keys and gives the text and the
// selection afterwards. "|" marks the caret, "[" and "]" a selection whose caret is at "]".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controls/TextEditModel.h"
#include "platform/Clipboard.h"
#include "platform/Window.h"

using wb::CTextEditModel;

namespace {

// "ab[cd]e" -> text "abcde", anchor 2, caret 4; "ab]cd[e" -> anchor 4, caret 2; "ab|c" -> both 2.
void Load(CTextEditModel& m, const std::string& marked) {
  std::string text;
  for (char c : marked)
    if (c != '|' && c != '[' && c != ']') text += c;
  // '[' is the anchor wherever it stands; ']' the caret.
  int anchor = -1, caret = -1;
  int at = 0;
  for (char c : marked) {
    if (c == '|') anchor = caret = at;
    else if (c == '[') anchor = at;
    else if (c == ']') caret = at;
    else ++at;
  }
  m.SetText(text);
  m.SetSel(anchor, caret);
}

std::string Show(const CTextEditModel& m) {
  std::string out = m.GetText();
  if (!m.HasSelection()) return out.insert(static_cast<size_t>(m.GetCaret()), "|"), out;
  // Insert the later mark first so the earlier position stays right.
  const bool forward = m.GetAnchor() < m.GetCaret();
  out.insert(static_cast<size_t>(m.GetSelEnd()), forward ? "]" : "[");
  out.insert(static_cast<size_t>(m.GetSelStart()), forward ? "[" : "]");
  return out;
}

// Script: whitespace-separated steps; "S+" and "C+" prefixes hold Shift and Ctrl; a quoted
// "'text" types its characters; key names as the step reader spells them.
void Play(CTextEditModel& m, const std::string& script) {
  size_t i = 0;
  while (i < script.size()) {
    while (i < script.size() && script[i] == ' ') ++i;
    if (i >= script.size()) break;
    if (script[i] == '\'') {
      const size_t end = script.find('\'', i + 1);
      for (size_t k = i + 1; k < end; ++k) m.Char(static_cast<unsigned char>(script[k]));
      i = end + 1;
      continue;
    }
    size_t end = script.find(' ', i);
    if (end == std::string::npos) end = script.size();
    std::string step = script.substr(i, end - i);
    i = end;
    bool shift = false, ctrl = false;
    for (;;) {
      if (step.rfind("S+", 0) == 0) shift = true, step.erase(0, 2);
      else if (step.rfind("C+", 0) == 0) ctrl = true, step.erase(0, 2);
      else break;
    }
    static const struct {
      const char* name;
      UINT vk;
    } kKeys[] = {{"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP},         {"Down", VK_DOWN},
                 {"Home", VK_HOME}, {"End", VK_END},     {"Back", VK_BACK},     {"Del", VK_DELETE},
                 {"Ins", VK_INSERT}, {"Return", VK_RETURN}, {"Tab", VK_TAB}};
    UINT vk = step.size() == 1 ? static_cast<UINT>(step[0]) : 0;
    for (const auto& k : kKeys)
      if (step == k.name) vk = k.vk;
    ASSERT_NE(vk, 0u) << step;
    if (m.KeyDown(vk, shift, ctrl) == CTextEditModel::NotHandled && (vk == VK_RETURN || vk == VK_TAB))
      m.Char(vk == VK_RETURN ? '\r' : '\t');
  }
}

struct KeyCase {
  bool multiLine;
  const char* before;
  const char* script;
  const char* after;
};

class TextEditKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TextEditKeys, LeaveTextAndSelection) {
  const KeyCase& c = GetParam();
  CTextEditModel m(c.multiLine);
  Load(m, c.before);
  Play(m, c.script);
  EXPECT_EQ(Show(m), c.after) << c.before << " : " << c.script;
}

const KeyCase kKeyCases[] = {
    // caret moves
    {false, "ab|cd", "Left", "a|bcd"},
    {false, "|abcd", "Left", "|abcd"},
    {false, "abcd|", "Right", "abcd|"},
    {false, "a[bc]d", "Left", "a|bcd"},   // a plain arrow ends the selection at its side
    {false, "a[bc]d", "Right", "abc|d"},
    {false, "ab|cd", "Home", "|abcd"},
    {false, "ab|cd", "End", "abcd|"},
    {false, "one two| three", "C+Left", "one |two three"},
    {false, "one t|wo three", "C+Left", "one |two three"},
    {false, "one |two three", "C+Left", "|one two three"},
    {false, "one| two three", "C+Right", "one |two three"},
    {false, "o|ne two", "C+Right", "one |two"},
    // selection
    {false, "ab|cd", "S+Right S+Right", "ab[cd]"},
    {false, "ab|cd", "S+Left", "a]b[cd"},
    {false, "ab|cd", "S+Home", "]ab[cd"},
    {false, "ab|cd", "S+End", "ab[cd]"},
    {false, "one two|", "C+S+Left", "one ]two["},
    {false, "ab|cd", "C+A", "[abcd]"},
    // typing replaces the selection
    {false, "[abc]", "'xy'", "xy|"},
    {false, "a|d", "'bc'", "abc|d"},
    {false, "ab|", "Return Tab", "ab|"},  // single line: Return and Tab are no characters
    {true, "ab|", "Return 'c' Tab", "ab\nc\t|"},
    // deleting
    {false, "ab|cd", "Back", "a|cd"},
    {false, "|abcd", "Back", "|abcd"},
    {false, "ab|cd", "Del", "ab|d"},
    {false, "abcd|", "Del", "abcd|"},
    {false, "a[bc]d", "Back", "a|d"},
    {false, "a[bc]d", "Del", "a|d"},
    // Ctrl+Backspace: the word before the caret with the blanks on both sides
    {false, "word  second  |", "C+Back", "word|"},
    {false, "word second|", "C+Back", "word|"},
    {false, "wo|rd", "C+Back", "|rd"},
    {false, "|word", "C+Back", "|word"},
    {false, "   |x", "C+Back", "|x"},
    {false, "one [two] three", "C+Back", "one | three"},
    {false, "a b|c", "C+Back", "a|c"},
    // one level of undo; a second undo redoes; a run of typing is one change
    {false, "ab|", "'cde' C+Z", "ab|"},
    {false, "ab|", "'cde' C+Z C+Z", "abcde|"},
    {false, "ab|", "'c' Left 'x' C+Z", "ab|c"},
    {false, "a[bc]d", "Del C+Z", "a[bc]d"},
    {false, "word  second  |", "C+Back C+Z", "word  second  |"},
    {false, "ab|", "C+Z", "ab|"},  // nothing to undo
    // multi-line lines
    {true, "ab\ncd|ef\ng", "Up", "ab|\ncdef\ng"},
    {true, "a|b\ncdef", "Down", "ab\nc|def"},
    {true, "abcd\ne|f", "Home", "abcd\n|ef"},
    {true, "ab|cd\nef", "End", "abcd|\nef"},
    {true, "ab\nc|d", "C+Home", "|ab\ncd"},
    {true, "a|b\ncd", "C+End", "ab\ncd|"},
    {true, "a|b", "Up", "|ab"},
    {true, "a|b", "Down", "ab|"},
};
INSTANTIATE_TEST_SUITE_P(Table, TextEditKeys, ::testing::ValuesIn(kKeyCases));

TEST(TextEditClipboard, CopyCutPasteThroughTheProcessStore) {
  CTextEditModel m;
  Load(m, "one [two] three");
  Play(m, "C+C End");
  std::string clip;
  ASSERT_TRUE(wb::GetClipboardText(clip));
  EXPECT_EQ(clip, "two");
  Play(m, "C+V");
  EXPECT_EQ(Show(m), "one two threetwo|");
  Load(m, "[abc]def");
  Play(m, "C+X");
  EXPECT_EQ(Show(m), "|def");
  Play(m, "End S+Ins");  // Shift+Insert pastes as Ctrl+V
  EXPECT_EQ(Show(m), "defabc|");
  Load(m, "x[yz]");
  Play(m, "C+Ins S+Del");  // Ctrl+Insert copies, Shift+Delete cuts
  EXPECT_EQ(Show(m), "x|");
  ASSERT_TRUE(wb::GetClipboardText(clip));
  EXPECT_EQ(clip, "yz");
}

TEST(TextEditClipboard, SingleLinePasteStopsAtTheLineBreak) {
  wb::SetClipboardText("first\r\nsecond");
  CTextEditModel single;
  single.Paste();
  EXPECT_EQ(single.GetText(), "first");
  CTextEditModel multi(true);
  multi.Paste();
  EXPECT_EQ(multi.GetText(), "first\nsecond");
}

TEST(TextEditMenu, EnableRules) {
  wb::SetClipboardText("p");
  CTextEditModel m;
  EXPECT_FALSE(m.CanSelectAll());  // empty text
  EXPECT_FALSE(m.CanUndo());
  EXPECT_TRUE(m.CanPaste());
  Load(m, "ab|c");
  EXPECT_TRUE(m.CanSelectAll());
  EXPECT_FALSE(m.CanCut());
  EXPECT_FALSE(m.CanCopy());
  m.SelectAll();
  EXPECT_FALSE(m.CanSelectAll());  // all selected already
  EXPECT_TRUE(m.CanCut());
  EXPECT_TRUE(m.CanClear());
  m.Char('x');
  EXPECT_TRUE(m.CanUndo());
  m.SetReadOnly(true);
  m.SelectAll();
  EXPECT_FALSE(m.CanUndo());
  EXPECT_FALSE(m.CanCut());
  EXPECT_FALSE(m.CanClear());
  EXPECT_FALSE(m.CanPaste());
  EXPECT_TRUE(m.CanCopy());  // a read-only text still copies
  EXPECT_EQ(m.Char('y'), CTextEditModel::Moved);
  EXPECT_EQ(m.GetText(), "x");
}

}  // namespace
