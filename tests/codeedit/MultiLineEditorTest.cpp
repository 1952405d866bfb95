// The code editor without a window: typing and keys through its key handler, the owner told of
// each change, the error line of the owner's colouring, the saved state's line flags, undo to the
// same bytes, Escape back to the start state, and the code view's picture (more lines below).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "code/CompiledCode.h"
#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "codeedit/CodeEditors.h"
#include "codeedit/MultiLineEditor.h"
#include "components/ruby/InstRubyEdit.h"
#include "model/CodeEditorsFace.h"
#include "components/stream/CodeParser.h"
#include "editor/controls/TextEditModel.h"
#include "platform/Clipboard.h"
#include "platform/DragDrop.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop_headless.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/ModalScript.h"
#include "tests/support/RubyParseScripts.h"
#include "tests/support/TempConfigHome.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestKinds.h"
#include "util/Folders.h"

namespace {

using wb::CMultiLineEditor;
using wb::TextPosition;

// An owner that colours DSP code as the DSP code component does and records what it hears.
// A state holding TEXT.
CMultiLineStateData Text(const char* text) {
  CMultiLineStateData state;
  state.m_text = text;
  return state;
}

struct DspOwner : IMultiLineEditorOwner {
  std::vector<std::string> changes;
  int closed = 0;
  CString GetSnippetCategory() const override { return "Dsp"; }
  void ParseText(const CString& text, std::vector<CTextColourRanges>& lines, int& errorLine) override {
    wb::CodeColouring c = wb::ColourCode(text, 1, wb::kBuildCodeTarget);
    lines = std::move(c.lines);
    errorLine = c.errorLine;
  }
  void OnTextChanged(const CMultiLineStateData& state) override { changes.push_back(state.m_text.str()); }
  void OnEditorClosed(const CMultiLineStateData&, const CMultiLineStateData&) override { ++closed; }
  Gdiplus::ARGB GetEditorColour(int index, bool background) override {
    return background ? 0xFFFFFFFF - static_cast<unsigned>(index) : 0xFF000000;
  }
};

TEST(MultiLineEditor, TypingColoursAndMarksTheErrorLine) {
  DspOwner owner;
  CMultiLineEditor editor(&owner);
  const CMultiLineStateData start = Text("streamin in;\r\nstreamout out;\r\nout = in;");
  editor.RestoreState(start);
  editor.Recolour();
  EXPECT_EQ(editor.Buffer().FindLineWithFlag(wb::kLineFlagError), -1);
  ASSERT_EQ(editor.GetLineColours().size(), 3u);
  EXPECT_EQ(editor.GetLineColours()[0].GetRange(0).kind, 4);  // "streamin"

  // At the end of the last line: Return keeps no indent, then a statement with a typo.
  editor.SetCursor(editor.Buffer().End(), false);
  ASSERT_TRUE(editor.OnKey(VK_RETURN, false, false));
  for (char c : std::string("out = in *;")) editor.OnCharacter(static_cast<unsigned char>(c));
  EXPECT_EQ(editor.GetText().str(), "streamin in;\r\nstreamout out;\r\nout = in;\r\nout = in *;");
  EXPECT_EQ(owner.changes.back(), editor.GetText().str());
  EXPECT_EQ(editor.Buffer().FindLineWithFlag(wb::kLineFlagError), 3);
  CMultiLineStateData now;
  editor.SaveState(now);
  EXPECT_EQ(now.m_lineFlags, (std::map<int, int>{{3, 1}}));

  // Backspace twice mends it; Ctrl+Backspace takes a word.
  editor.OnKey(VK_BACK, false, false);
  editor.OnKey(VK_BACK, false, false);
  editor.OnCharacter(';');
  EXPECT_EQ(editor.Buffer().FindLineWithFlag(wb::kLineFlagError), -1);
  editor.OnKey(VK_LEFT, false, false);
  editor.OnKey(VK_BACK, true, false);
  EXPECT_EQ(editor.Buffer().GetLine(3), "out = ;");

  // Undo goes back through every edit to the start text, byte for byte; redo forward again.
  const std::string edited = editor.GetText().str();
  while (editor.OnKey('Z', true, false) && editor.Buffer().CanUndo()) {
  }
  EXPECT_EQ(editor.GetText().str(), start.m_text.str());
  while (editor.Buffer().CanRedo()) editor.OnKey('Y', true, false);
  EXPECT_EQ(editor.GetText().str(), edited);

  // Escape: the start state again, the owner hears of it.
  editor.OnKey(VK_ESCAPE, false, false);
  EXPECT_EQ(editor.GetText().str(), start.m_text.str());
  EXPECT_EQ(owner.changes.back(), start.m_text.str());
  EXPECT_EQ(owner.closed, 0);  // no window: nothing was being edited
}

// Typing joins the undo group of the edit before it unless the character is a space: a word
// typed character by character undoes in one step. Return and a paste begin groups of their own,
// which the characters typed after them join.
TEST(MultiLineEditor, TypedWordsUndoAWordAtATime) {
  const struct {
    const char* typed;  // '\n' is Return, '|' a paste of "xy"
    std::vector<std::string> undone;  // the text after each undo step, to the empty text
  } cases[] = {
      {"ab cd", {"ab", ""}},
      {"ab  cd", {"ab ", "ab", ""}},
      {" ab", {""}},
      {"ab\ncd ef", {"ab\r\ncd", "ab", ""}},
      {"ab|z w", {"abxyz", "ab", ""}},
      {"a\tb", {"a", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    DspOwner owner;
    CMultiLineEditor editor(&owner);
    editor.RestoreState(CMultiLineStateData());
    wb::SetClipboardText("xy");
    for (const char* p = c.typed; *p; ++p) {
      if (*p == '\n')
        editor.OnKey(VK_RETURN, false, false);
      else if (*p == '|')
        editor.OnKey('V', true, false);
      else
        editor.OnCharacter(static_cast<unsigned char>(*p));
    }
    std::vector<std::string> undone;
    while (editor.Buffer().CanUndo() && undone.size() < 10) {
      editor.OnKey('Z', true, false);
      undone.push_back(editor.GetText().str());
    }
    EXPECT_EQ(undone, c.undone);
  }
}

TEST(MultiLineEditor, KeysMoveTheCaretAndExtendTheSelection) {
  DspOwner owner;
  CMultiLineEditor editor(&owner);
  const CMultiLineStateData start = Text("ab cd\r\n\tx");
  editor.RestoreState(start);
  editor.SetCursor({0, 0}, false);
  editor.OnKey(VK_RIGHT, true, false);  // a word right
  EXPECT_EQ(editor.GetCursor(), (TextPosition{2, 0}));
  editor.OnKey(VK_END, false, true);
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{2, 0}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{5, 0}));
  editor.OnCharacter('!');  // replaces the selection
  EXPECT_EQ(editor.Buffer().GetLine(0), "ab!");
  editor.OnKey(VK_DOWN, false, false);  // column 3 lands after the tab (a tab of 4 reaches it)
  EXPECT_EQ(editor.GetCursor().line, 1);
  editor.OnKey(VK_HOME, true, false);
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 0}));
  editor.OnKey('A', true, false);
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 0}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{2, 1}));
  editor.OnKey(VK_DELETE, false, false);
  EXPECT_EQ(editor.GetText().str(), "");

  // Tab over selected lines indents them (one undo step), Shift+Tab takes a tab or its spaces.
  editor.SetText("a\r\n    b\r\n\r\nc");
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({1, 3}, true);
  editor.OnKey(VK_TAB, false, false);
  EXPECT_EQ(editor.GetText().str(), "\ta\r\n\t    b\r\n\t\r\n\tc");
  editor.OnKey(VK_TAB, false, true);
  editor.OnKey(VK_TAB, false, true);
  EXPECT_EQ(editor.GetText().str(), "a\r\nb\r\n\r\nc");
  editor.OnKey('Z', true, false);  // the last Shift+Tab only
  EXPECT_EQ(editor.GetText().str(), "a\r\n    b\r\n\r\nc");
  // Insert: typing overwrites, but not the line break.
  editor.SetCursor({0, 1}, false);
  editor.OnKey(VK_INSERT, false, false);
  for (char c : std::string("xyz")) editor.OnCharacter(static_cast<unsigned char>(c));
  EXPECT_EQ(editor.Buffer().GetLine(1), "xyz b");
  editor.SetCursor({1, 0}, false);
  editor.OnCharacter('!');
  EXPECT_EQ(editor.GetLineCount(), 4);
  EXPECT_EQ(editor.Buffer().GetLine(0), "a!");
  // Bookmarks: on, next round the end, all off.
  editor.SetCursor({0, 3}, false);
  editor.OnKey(VK_F1 + 1, true, false);
  editor.SetCursor({0, 1}, false);
  editor.OnKey(VK_F1 + 1, true, false);
  editor.OnKey(VK_F1 + 1, false, false);
  EXPECT_EQ(editor.GetCursor().line, 3);
  editor.OnKey(VK_F1 + 1, false, false);
  EXPECT_EQ(editor.GetCursor().line, 1);
  editor.OnKey(VK_F1 + 1, true, true);
  EXPECT_EQ(editor.Buffer().FindLineWithFlag(wb::kLineFlagAnyBookmark), -1);
}

// A text with its caret ('|') and, when something is selected, its anchor ('^'); lines end in
// '\n' (CR LF in the editor).
void Place(CMultiLineEditor& editor, const std::string& marked) {
  std::string text;
  TextPosition at, caret, anchor;
  bool hasAnchor = false;
  for (char c : marked) {
    if (c == '|' || c == '^') {
      (c == '|' ? caret : anchor) = at;
      hasAnchor |= c == '^';
      continue;
    }
    text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    at = c == '\n' ? TextPosition{0, at.line + 1} : TextPosition{at.ch + 1, at.line};
  }
  editor.RestoreState(Text(text.c_str()));
  editor.SetCursor(hasAnchor ? anchor : caret, false);
  editor.SetCursor(caret, true);
}

std::string Plain(const CMultiLineEditor& editor) {
  std::string text = editor.GetText().str();
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

std::string Marked(CMultiLineEditor& editor) {
  std::string text;
  const TextPosition caret = editor.GetCursor(), anchor = editor.GetAnchor();
  for (int line = 0; line < editor.GetLineCount(); ++line) {
    const std::string& t = editor.Buffer().GetLine(line);
    for (int ch = 0; ch <= static_cast<int>(t.size()); ++ch) {
      if (editor.HasSelection() && anchor == TextPosition{ch, line}) text += '^';
      if (caret == TextPosition{ch, line}) text += '|';
      if (ch < static_cast<int>(t.size())) text += t[static_cast<size_t>(ch)];
    }
    if (line + 1 < editor.GetLineCount()) text += '\n';
  }
  return text;
}

// The editing keys and commands over a text, each as the user would give it, and what undo then
// takes back step by step (no steps: nothing to undo). The tab size is 4.
TEST(MultiLineEditor, EditingCommandsAndTheirUndoSteps) {
  const struct {
    const char* before;
    std::vector<std::string> steps;  // keys, "type:TEXT", "clip:TEXT", "drop:CH" (the selection onto
                                     // itself), "menu:ID" (a command of the context menu), "reopen"
                                     // (the text taken again, as when editing begins)
    const char* after;
    std::vector<const char*> undone;
  } cases[] = {
      // The first character joins the paste's undo step, the space begins one of its own.
      {"|", {"clip:xy", "Ctrl+V", "type:ab cd"}, "xyab cd|", {"xyab", ""}},
      {"x|y", {"clip:a\nb", "Ctrl+V"}, "xa\nb|y", {"xy"}},
      // Return: the new line starts with the white space of the line above, as an undo step of
      // its own; a blank line above gives all of it.
      {"    x|", {"Return"}, "    x\n    |", {"    x\n", "    x"}},
      {"  a|b", {"Return"}, "  a\n  |b", {"  a\nb", "  ab"}},
      {"\t \f|", {"Return", "type:z"}, "\t \f\n\t \fz|", {"\t \f\n", "\t \f"}},
      {"x|", {"Return", "type:y"}, "x\ny|", {"x"}},
      // Overwriting, Return goes to the start of the next line; only the last line breaks, and
      // the new line takes no indent.
      {"0\n1\n2\n3|\n4\n5\n6\n7\n8\n9", {"Insert", "Return"}, "0\n1\n2\n3\n|4\n5\n6\n7\n8\n9", {}},
      {"0\n1|\n2", {"Insert", "Return", "type:x"}, "0\n1\nx|", {"0\n1\n2"}},
      {"a\n  b|", {"Insert", "Return"}, "a\n  b\n|", {"a\n  b"}},
      // The next editing starts in insert mode again.
      {"a|bc", {"Insert", "reopen", "type:x"}, "ax|bc", {"abc"}},
      // Overwriting, Tab goes on to the next tab stop, not past a tab; at the line's end it types.
      {"a|bcdef\tgh", {"Insert", "Tab", "Tab"}, "abcdef\t|gh", {}},
      {"abcdef\tg|h", {"Insert", "Tab", "Tab"}, "abcdef\tgh\t|", {"abcdef\tgh"}},
      {"a^b|c", {"Insert", "Tab"}, "abc|", {}},
      {"a^b|c", {"Tab"}, "a\t|c", {"abc"}},
      // Tab and Shift+Tab over lines: every line of the block (an end at column 0 leaves its line
      // out), empty lines too; the block stays selected as whole lines.
      {"l0\nl1\nl2\nl3\nl4\nl5^\nl6\nl7\n|l8\nl9", {"Tab"}, "l0\nl1\nl2\nl3\nl4\n^\tl5\n\tl6\n\tl7\n|l8\nl9",
       {"l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9"}},
      {"a^\n\nb|", {"Tab", "Tab"}, "^\t\ta\n\t\t\n\t\tb|", {"\ta\n\t\n\tb", "a\n\nb"}},
      {"^  \tx\n      x\n\ny\n  z\n\t\tw|", {"Shift+Tab"}, "^x\n  x\n\ny\nz\n\tw|", {"  \tx\n      x\n\ny\n  z\n\t\tw"}},
      // Shift+Tab within a line moves the caret back to the tab stop before it.
      {"    ab|c", {"Shift+Tab", "Shift+Tab", "Shift+Tab"}, "|    abc", {}},
      {"\tab|c", {"Shift+Tab"}, "\t|abc", {}},
      {"a^bc|d", {"Shift+Tab"}, "|abcd", {}},
      // Backspace at column 0 joins the line to the one above; Delete at the end does nothing.
      {"a\nb\nc\n|d", {"Back"}, "a\nb\nc|d", {"a\nb\nc\nd"}},
      {"a\nb|", {"Delete"}, "a\nb|", {}},
      // Delete line: the line with its break, from the key or the menu; the last line empties.
      {"a\nb|c\nd", {"Ctrl+L"}, "a\n|d", {"a\nbc\nd"}},
      {"a\nb\nc|d", {"menu:3072"}, "a\nb\n|", {"a\nb\ncd"}},
      {"a\n^b\nc|d", {"Ctrl+L"}, "a\nb\n|", {"a\nb\ncd"}},
      {"a\n|", {"Ctrl+L"}, "a\n|", {}},
      // The selection dropped onto itself only moves the caret.
      {"^abc| def", {"drop:1"}, "a|bc def", {}},
  };
  const std::map<std::string, std::pair<UINT, int>> keys = {
      {"Return", {VK_RETURN, 0}}, {"Tab", {VK_TAB, 0}},       {"Shift+Tab", {VK_TAB, 2}}, {"Back", {VK_BACK, 0}},
      {"Delete", {VK_DELETE, 0}}, {"Insert", {VK_INSERT, 0}}, {"Ctrl+V", {'V', 1}},       {"Ctrl+L", {'L', 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " " + c.steps.back());
    DspOwner owner;
    CMultiLineEditor editor(&owner);
    Place(editor, c.before);
    for (const std::string& step : c.steps) {
      const std::string arg = step.substr(step.find(':') + 1);
      if (step.rfind("type:", 0) == 0) {
        for (char ch : arg) editor.OnCharacter(static_cast<unsigned char>(ch));
      } else if (step.rfind("clip:", 0) == 0) {
        wb::SetClipboardText(arg);
      } else if (step.rfind("drop:", 0) == 0) {
        editor.DropText(editor.Buffer().GetText(editor.GetAnchor(), editor.GetCursor()), {std::stoi(arg), 0}, true);
      } else if (step == "reopen") {
        const TextPosition caret = editor.GetCursor();
        editor.RestoreState(Text(editor.GetText()));
        editor.SetCursor(caret, false);
      } else if (step.rfind("menu:", 0) == 0) {
        const std::vector<CodeMenuItem> menu = editor.BuildContextMenu();
        const UINT id = static_cast<UINT>(std::stoi(arg));
        EXPECT_TRUE(std::any_of(menu.begin(), menu.end(), [&](const CodeMenuItem& i) { return i.id == id && i.enabled; }));
        EXPECT_TRUE(editor.OnCommand(static_cast<int>(id)));
      } else {
        ASSERT_EQ(keys.count(step), 1u) << step;
        const auto [vk, mods] = keys.at(step);
        EXPECT_TRUE(editor.OnKey(vk, mods == 1, mods == 2));
      }
    }
    EXPECT_EQ(Marked(editor), c.after);
    std::vector<std::string> undone;
    while (editor.Buffer().CanUndo() && undone.size() < 5) {
      editor.OnKey('Z', true, false);
      undone.push_back(Plain(editor));
    }
    EXPECT_EQ(undone, std::vector<std::string>(c.undone.begin(), c.undone.end()));
  }
}

TEST(MultiLineEditor, ClipboardCutCopyPasteAndDuplicate) {
  DspOwner owner;
  CMultiLineEditor editor(&owner);
  const CMultiLineStateData start = Text("ab cd\r\nef");
  editor.RestoreState(start);
  // Ctrl+C and Ctrl+Insert copy the selection, line breaks as CR LF.
  editor.SetCursor({3, 0}, false);
  editor.SetCursor({1, 1}, true);
  ASSERT_TRUE(editor.OnKey('C', true, false));
  std::string clip;
  ASSERT_TRUE(wb::GetClipboardText(clip));
  EXPECT_EQ(clip, "cd\r\ne");
  // Shift+Delete cuts; Shift+Insert pastes it back; a pasted LF becomes CR LF.
  editor.OnKey(VK_DELETE, false, true);
  EXPECT_EQ(editor.GetText().str(), "ab f");
  editor.OnKey(VK_INSERT, false, true);
  EXPECT_EQ(editor.GetText().str(), start.m_text.str());
  wb::SetClipboardText("a\nb\r\nc\r");
  editor.SetCursor({0, 0}, false);
  editor.OnKey('V', true, false);
  EXPECT_EQ(editor.GetText().str(), "a\r\nb\r\nc\r\nab cd\r\nef");  // the lone CR breaks a line as well
  editor.OnKey('Z', true, false);  // one undo step takes the paste
  EXPECT_EQ(editor.GetText().str(), start.m_text.str());

  // With nothing to paste the selection goes all the same, in one undo step; with neither a
  // selection nor a text nothing changes.
  wb::SetClipboardText("");
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({2, 0}, true);
  EXPECT_TRUE(editor.Paste());
  EXPECT_EQ(editor.GetText().str(), " cd\r\nef");
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 0}));
  EXPECT_FALSE(editor.Paste());
  EXPECT_EQ(editor.GetText().str(), " cd\r\nef");
  editor.OnKey('Z', true, false);
  EXPECT_EQ(editor.GetText().str(), start.m_text.str());
  editor.OnKey('Y', true, false);
  EXPECT_EQ(editor.GetText().str(), " cd\r\nef");
  editor.OnKey('Z', true, false);
  // Copy and cut without a selection put nothing there.
  editor.SetCursor({0, 0}, false);
  EXPECT_FALSE(editor.Copy());
  EXPECT_FALSE(editor.Cut());

  // Ctrl+D: the caret's line below itself with the caret in the copy, then a selection after itself.
  editor.SetCursor({1, 1}, false);
  editor.OnKey('D', true, false);
  EXPECT_EQ(editor.GetText().str(), "ab cd\r\nef\r\nef");
  EXPECT_EQ(editor.GetCursor(), (TextPosition{1, 2}));
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({2, 0}, true);
  editor.OnKey('D', true, false);
  EXPECT_EQ(editor.Buffer().GetLine(0), "abab cd");
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{2, 0}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{4, 0}));
  editor.OnKey('Z', true, false);
  EXPECT_EQ(editor.Buffer().GetLine(0), "ab cd");
}

// A text too large for the clipboard is refused there, and a cut of the edit model then keeps it
// (the code editor cuts only after the clipboard took the text in the same way).
TEST(MultiLineEditor, ACutTheClipboardRefusesDeletesNothing) {
  wb::SetClipboardText("before");
  const std::string big(wb::kMaxClipboardBytes + 1, 'x');
  EXPECT_FALSE(wb::SetClipboardText(big));
  wb::CTextEditModel model(true);
  model.SetText(big);
  model.SelectAll();
  EXPECT_FALSE(model.Cut());
  EXPECT_EQ(model.GetLength(), static_cast<int>(big.size()));
  std::string clip;
  ASSERT_TRUE(wb::GetClipboardText(clip));
  EXPECT_EQ(clip, "before");
}

// The editor as a window over another: presses elsewhere end editing before that window sees
// them, presses inside select, and a drag below the window scrolls on the selection timer.
class EditorWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wb::HasWindowBackend()) wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  }
  struct Parent : CWnd {
    const DspOwner* owner = nullptr;
    std::vector<std::pair<UINT, int>> presses;  // the message and how many closings preceded it
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        presses.emplace_back(message, owner->closed);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  };
  void SetUp() override {
    Gdiplus::Startup();
    parent.owner = &owner;
    ASSERT_TRUE(parent.Create(RECT{0, 0, 600, 400}, nullptr, 0, true, true));
    std::string text;
    for (int i = 0; i < 40; ++i) text += (i ? "\r\n" : "") + std::string("out = in * ") + std::to_string(i) + ";";
    state.m_text = CString(text.c_str());
    editor.SetZoom(5);  // 10-pixel rows
  }
  wb::test::TempConfigHome config;  // the dialogs' settings
  wb::CHeadlessMessageLoop loop{true};
  DspOwner owner;
  Parent parent;
  CMultiLineEditor editor{&owner};
  CMultiLineStateData state;
};

TEST_F(EditorWindow, APressElsewhereEndsEditingFirst) {
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 110}, state, POINT{-1, -1}));
  EXPECT_EQ(CMultiLineEditor::GetActive(), &editor);
  // Inside: no end. A double click on the window below, a release: no end either.
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 15));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 15));
  parent.PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(500, 300));
  parent.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(500, 300));
  loop.PumpMessages();
  EXPECT_TRUE(editor.IsEditing());
  EXPECT_EQ(editor.GetCursor().line, 1);
  // A right press on the window below ends it, before that window handles the press.
  parent.PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(500, 300));
  loop.PumpMessages();
  EXPECT_FALSE(editor.IsEditing());
  EXPECT_EQ(CMultiLineEditor::GetActive(), nullptr);
  ASSERT_EQ(parent.presses.size(), 2u);
  EXPECT_EQ(parent.presses[0], (std::pair<UINT, int>{WM_LBUTTONDBLCLK, 0}));
  EXPECT_EQ(parent.presses[1], (std::pair<UINT, int>{WM_RBUTTONDOWN, 1}));
}

// The scroll bar: 40 lines in a 100-pixel window of 10-pixel rows give a 25-pixel thumb; a press
// on the track pages, the thumb drags the top line along.
TEST_F(EditorWindow, TheScrollBarPagesAndDrags) {
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 110}, state, POINT{-1, -1}));
  RECT thumb = editor.GetScrollThumb();
  EXPECT_EQ(std::vector<int>({thumb.left, thumb.top, thumb.right, thumb.bottom}), std::vector<int>({288, 0, 300, 25}));
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(294, 80));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(294, 80));
  loop.PumpMessages();
  EXPECT_EQ(editor.GetTopLine(), 9);
  thumb = editor.GetScrollThumb();
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(294, thumb.top + 5));
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(294, thumb.top + 500));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(294, thumb.top + 500));
  loop.PumpMessages();
  EXPECT_EQ(editor.GetTopLine(), 30);
  EXPECT_EQ(editor.GetScrollThumb().bottom, 100);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(editor.HasSelection());  // the bar is no place for a selection
  // The wheel: three lines a message whatever the turn's size, within the last screen.
  const struct {
    short delta;
    int top;
  } turns[] = {{-120, 30}, {40, 27}, {240, 24}, {-1, 27}, {-360, 30}};
  for (const auto& t : turns) {
    editor.SendMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<unsigned short>(t.delta)) << 16, 0);
    EXPECT_EQ(editor.GetTopLine(), t.top) << t.delta;
  }
}

// A line longer than the window: the text follows the caret sideways, and a click counts the
// columns scrolled off.
TEST_F(EditorWindow, LongLinesScrollSideways) {
  state.m_text = CString(("x = " + std::string(200, 'a') + ";\r\ny").c_str());
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 110}, state, POINT{-1, -1}));
  editor.OnKey(VK_END, false, false);
  const int offset = editor.GetHorizontalOffset();
  EXPECT_GT(offset, 150);
  EXPECT_LT(offset, 205);
  // A click at the left of the text lands on the first column shown.
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(42, 5));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(42, 5));
  loop.PumpMessages();
  EXPECT_GE(editor.GetCursor().ch, offset);
  EXPECT_LE(editor.GetCursor().ch, offset + 8);  // the margin is a few cells wide
  editor.OnKey(VK_HOME, false, false);
  EXPECT_EQ(editor.GetHorizontalOffset(), 0);
}

// The horizontal bar: the long line's columns against the window's, its rows under the text;
// the track pages a screen of columns, the thumb drags the columns along, and the text left of
// the window comes back when no line is longer than the window any more.
TEST_F(EditorWindow, TheHorizontalScrollBarPagesAndDrags) {
  state.m_text = CString(("x = " + std::string(200, 'a') + ";\r\ny").c_str());
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 110}, state, POINT{-1, -1}));
  EXPECT_EQ(editor.GetLongestLine(), 205);
  EXPECT_EQ(editor.GetScreenLines(), 8);  // (100 - 12) / 10: the bar takes the last rows
  RECT thumb = editor.GetHorzScrollThumb();
  EXPECT_EQ(std::vector<int>({thumb.left, thumb.top, thumb.bottom}), std::vector<int>({0, 88, 100}));
  const int width = thumb.right - thumb.left;
  EXPECT_EQ(editor.GetScrollThumb().bottom, 0);  // two lines: no vertical bar
  // A press right of the thumb: a screen of columns less one, twice.
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(290, 94));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(290, 94));
  loop.PumpMessages();
  const int page = editor.GetHorizontalOffset();
  EXPECT_GT(page, 20);
  EXPECT_EQ(width, 300 * (page + 1) / 205);  // the thumb is the screen's share of the line
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(290, 94));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(290, 94));
  loop.PumpMessages();
  EXPECT_EQ(editor.GetHorizontalOffset(), 2 * page);
  EXPECT_FALSE(editor.HasSelection());
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 0}));  // the bar is no place for the caret
  // The thumb dragged far right ends at the window's edge, the last column in view.
  thumb = editor.GetHorzScrollThumb();
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(thumb.left + 2, 94));
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(thumb.left + 900, 60));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(thumb.left + 900, 60));
  loop.PumpMessages();
  EXPECT_EQ(editor.GetHorizontalOffset(), 205 - (page + 1));
  EXPECT_EQ(editor.GetHorzScrollThumb().right, 300);
  EXPECT_EQ(GetCapture(), nullptr);
  // Without the long line the bar goes and the text starts at column 0 again.
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({0, 1}, true);
  editor.OnKey(VK_DELETE, false, false);
  editor.UpdateWindow();
  EXPECT_EQ(editor.GetHorzScrollThumb().bottom, 0);
  EXPECT_EQ(editor.GetHorizontalOffset(), 0);
  EXPECT_EQ(editor.GetScreenLines(), 10);
}

// A window too low for the horizontal bar still follows the caret along a long line: a repaint
// keeps the text scrolled sideways while the line does not fit.
TEST_F(EditorWindow, ALowWindowKeepsItsSidewaysScrollWithoutTheBar) {
  state.m_text = CString(std::string(200, 'a').c_str());
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 40}, state, POINT{-1, -1}));
  EXPECT_EQ(editor.GetHorzScrollThumb().bottom, 0);  // 30 pixels high: no bar
  editor.OnKey(VK_END, false, false);
  const int offset = editor.GetHorizontalOffset();
  EXPECT_GT(offset, 100);
  editor.Invalidate();
  editor.UpdateWindow();
  EXPECT_EQ(editor.GetHorizontalOffset(), offset);
}

// A drag resting within 5 pixels of an edge scrolls a line (a column) a tick towards it: the
// selection dragged within the editor, and a text dragged from another program.
TEST_F(EditorWindow, ADragNearAnEdgeScrollsTheText) {
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 110}, state, POINT{-1, -1}));
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({5, 0}, true);
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));  // in the selection
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 96));
  loop.PumpMessages();
  loop.AdvanceTime(300);
  EXPECT_EQ(editor.GetTopLine(), 3);
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 94));  // 6 pixels off: it rests
  loop.PumpMessages();
  loop.AdvanceTime(300);
  EXPECT_EQ(editor.GetTopLine(), 3);
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 3));
  loop.PumpMessages();
  loop.AdvanceTime(200);
  EXPECT_EQ(editor.GetTopLine(), 1);
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 3));
  loop.PumpMessages();
  loop.AdvanceTime(300);
  EXPECT_EQ(editor.GetTopLine(), 1);  // the release ended it
  EXPECT_EQ(editor.GetText().GetLength(), state.m_text.GetLength());
  // From outside, over a long line, at the right edge (one line: no vertical bar).
  editor.SetText(CString(("x = " + std::string(200, 'a') + ";").c_str()));
  editor.UpdateWindow();
  POINT screen{300 - 3, 40};
  editor.ClientToScreen(&screen);
  wb::CDragData data;
  data.offersText = true;
  data.text = "t";
  EXPECT_EQ(wb::DragMoveAt(data, 0, screen), wb::DROPEFFECT_MOVE);
  loop.AdvanceTime(400);
  EXPECT_EQ(editor.GetHorizontalOffset(), 4);
  wb::DragCancel();
  loop.AdvanceTime(300);
  EXPECT_EQ(editor.GetHorizontalOffset(), 4);
}

TEST_F(EditorWindow, ADragBelowScrollsAndSelectsOnTheTimer) {
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 110}, state, POINT{-1, -1}));
  const int margin = 40;  // past the line numbers
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(margin, 25));
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(margin, 105));  // within a row below
  loop.PumpMessages();
  EXPECT_EQ(editor.GetAnchor().line, 2);
  EXPECT_EQ(GetCapture(), editor.GetSafeHwnd());
  loop.AdvanceTime(100);
  EXPECT_EQ(editor.GetTopLine(), 1);  // a line a tick near the edge
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(margin, 150));
  loop.PumpMessages();
  loop.AdvanceTime(200);
  EXPECT_EQ(editor.GetTopLine(), 7);  // three further out
  EXPECT_EQ(editor.GetCursor().line, 16);
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(margin, 150));
  loop.PumpMessages();
  loop.AdvanceTime(300);
  EXPECT_EQ(editor.GetTopLine(), 7);  // the timer stopped with the release
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(editor.GetAnchor().line, 2);
  // A press in the margin selects whole lines; with Ctrl the whole text.
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 5));
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 25));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 25));
  loop.PumpMessages();
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 7}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 10}));
  editor.EndEditing();
  EXPECT_EQ(owner.closed, 1);
}

// The right button: in the margin it toggles the line's anonymous bookmark (none on a line with
// a numbered one) and the release shows no menu; in the selection it keeps the selection for the
// menu; elsewhere the caret goes to the point with nothing selected. The release passes on to
// the window layer, whose WM_CONTEXTMENU shows the menu, and its commands act where the press
// left the caret or the selection.
TEST_F(EditorWindow, TheRightButtonPlacesTheCaretOrTogglesABookmarkBeforeTheMenu) {
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 110}, state, POINT{-1, -1}));
  editor.Buffer().SetLineFlag(5, wb::kLineFlagBookmarkFirst << 4, true, false);
  UINT pick = 0;
  std::vector<POINT> menus;  // where each menu showed, in client pixels
  CMenu::Tracker old = CMenu::SetTracker([&](const CMenu&, POINT screen, CWnd*) {
    editor.ScreenToClient(&screen);
    menus.push_back(screen);
    return pick;
  });
  const auto rightClick = [&](POINT p) {
    editor.PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
    editor.PostMessage(WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    loop.PumpMessages();
  };
  // Lines are 10 pixels high and "out = in * N;" ends well left of x = 250.
  const struct {
    const char* what;
    TextPosition from, to;  // the selection before
    POINT at;
    TextPosition anchor, cursor;  // after
    int line;
    uint32_t bookmarks;  // the line's bookmark bits after
    bool menu;
  } cases[] = {
      {"text", {0, 0}, {5, 0}, {250, 35}, {13, 3}, {13, 3}, 3, 0, true},
      {"in the selection", {0, 1}, {0, 2}, {100, 15}, {0, 1}, {0, 2}, 1, 0, true},
      {"margin", {0, 0}, {5, 0}, {2, 25}, {0, 0}, {5, 0}, 2, wb::kLineFlagAnonymousBookmark, false},
      {"margin again", {0, 0}, {5, 0}, {2, 25}, {0, 0}, {5, 0}, 2, 0, false},
      {"margin of a numbered bookmark", {0, 0}, {5, 0}, {2, 55}, {0, 0}, {5, 0}, 5, wb::kLineFlagBookmarkFirst << 4, false},
  };
  for (const auto& c : cases) {
    editor.SetCursor(c.from, false);
    editor.SetCursor(c.to, true);
    menus.clear();
    rightClick(c.at);
    EXPECT_EQ(editor.GetAnchor(), c.anchor) << c.what;
    EXPECT_EQ(editor.GetCursor(), c.cursor) << c.what;
    EXPECT_EQ(editor.Buffer().GetLineFlags(c.line) & wb::kLineFlagAnyBookmark, c.bookmarks) << c.what;
    ASSERT_EQ(menus.size(), c.menu ? 1u : 0u) << c.what;
    if (c.menu) EXPECT_EQ(menus[0].x, c.at.x) << c.what;
  }
  // Paste from the menu goes where the press put the caret, not over the selection it had.
  wb::SetClipboardText("X");
  pick = CMultiLineEditor::kCmdPaste;
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({5, 0}, true);
  rightClick(POINT{250, 35});
  EXPECT_EQ(editor.Buffer().GetLine(3), "out = in * 3;X");
  EXPECT_EQ(editor.Buffer().GetLine(0), "out = in * 0;");
  // Cut from a press in the selection takes the selection.
  pick = CMultiLineEditor::kCmdCut;
  editor.SetCursor({0, 1}, false);
  editor.SetCursor({0, 2}, true);
  rightClick(POINT{100, 15});
  EXPECT_EQ(editor.Buffer().GetLine(1), "out = in * 2;");
  std::string clip;
  ASSERT_TRUE(wb::GetClipboardText(clip));
  EXPECT_EQ(clip, "out = in * 1;\r\n");
  CMenu::SetTracker(std::move(old));
  EXPECT_TRUE(editor.IsEditing());
}

// The mouse cursor: the margin's over the line numbers, the arrow over the selection and the
// scroll bar, the I-beam over the rest of the text. A drag of whole lines that leaves the margin
// takes the I-beam and goes on by characters from the start of its first line.
TEST_F(EditorWindow, TheMouseCursorFollowsWhatLiesUnderThePointer) {
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 310, 110}, state, POINT{-1, -1}));
  editor.SetCursor({0, 1}, false);
  editor.SetCursor({0, 2}, true);
  const auto move = [&](POINT p, WPARAM keys) {
    ::SetCursor(0);
    editor.PostMessage(WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y));
    loop.PumpMessages();
    return ::GetCursor();
  };
  const struct {
    POINT at;
    HCURSOR cursor;
  } moves[] = {
      {{2, 5}, CMultiLineEditor::kMarginCursor}, {{150, 5}, IDC_IBEAM}, {{100, 15}, IDC_ARROW},
      {{295, 50}, IDC_ARROW},                    {{150, 25}, IDC_IBEAM}, {{2, 95}, CMultiLineEditor::kMarginCursor},
  };
  for (const auto& m : moves) EXPECT_EQ(move(m.at, 0), m.cursor) << m.at.x << "," << m.at.y;

  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 25));
  EXPECT_EQ(move(POINT{2, 45}, MK_LBUTTON), 0u);  // still whole lines: the cursor stays
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 2}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 5}));
  EXPECT_EQ(move(POINT{250, 45}, MK_LBUTTON), IDC_IBEAM);
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 2}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{13, 4}));
  EXPECT_EQ(move(POINT{2, 45}, MK_LBUTTON), 0u);  // back over the margin: characters still
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 4}));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 45));
  loop.PumpMessages();
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 2}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 4}));
}

using wb::test::ClickDialog;
using wb::test::Key;
using wb::test::Script;
using wb::test::TypeText;

TEST_F(EditorWindow, TheFindDialogSearchesWhileEditingGoesOn) {
  state.m_text = "ab ab\r\nAB x";
  ASSERT_TRUE(editor.Open(&parent, RECT{300, 10, 590, 110}, state, POINT{-1, -1}));
  (void)wb::TakeLoggedMessages();
  // The identifier at the caret is the text to find; Return finds the next one each time.
  Script(loop, {Key(VK_RETURN), Key(VK_RETURN), Key(VK_RETURN), Key(VK_ESCAPE)});
  editor.FindDialog();
  EXPECT_TRUE(editor.IsEditing());
  EXPECT_EQ(GetFocus(), editor.GetSafeHwnd());
  EXPECT_EQ(owner.closed, 0);
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 1}));  // "AB": the case does not count
  // F3 goes on from there, round the end.
  editor.OnKey(VK_F1 + 2, false, false);
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 0}));
  // With "Match case" (a click on its box) and a text typed over the identifier.
  Script(loop, {ClickDialog(15, 81), TypeText("AB"), Key(VK_RETURN), Key(VK_ESCAPE)});
  editor.FindDialog();
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 1}));
  EXPECT_TRUE(wb::TakeLoggedMessages().empty());
  // Not found: said, and the selection stays.
  Script(loop, {TypeText("zz"), Key(VK_RETURN), Key(VK_ESCAPE)});
  editor.FindDialog();
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 1}));
  const std::vector<CString> said = wb::TakeLoggedMessages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].Find("zz"), -1);
}

// The find dialog's text and options and the file dialogs' folder are kept in the settings: an
// editor made later starts from them.
TEST_F(EditorWindow, SearchSettingsAndTheFileFolderOutliveTheEditor) {
  state.m_text = "ab cd\r\n\r\nCD cd";
  const wb::test::TempFolder files;
  files.Write("in.txt", "loaded");
  ASSERT_TRUE(editor.Open(&parent, RECT{300, 10, 590, 110}, state, POINT{-1, -1}));
  editor.SetCursor({0, 1}, false);  // an empty line: no identifier to search for
  Script(loop, {TypeText("cd"), ClickDialog(15, 81), Key(VK_ESCAPE)});
  editor.FindDialog();
  Script(loop, {TypeText(files.Path() + "/in.txt"), Key(VK_RETURN)});
  EXPECT_TRUE(editor.LoadTextFileDialog());
  EXPECT_EQ(editor.GetText().str(), "loaded");
  editor.EndEditing();
  // The settings file as it reads.
  std::ifstream in(config.Folder() + "/wirebench/HKEY_CURRENT_USER.reg");
  const std::string reg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t find = reg.find("\\CrystalEdit\\Find]");
  ASSERT_NE(find, std::string::npos) << reg;
  EXPECT_NE(reg.find("\"FindWhat\"=\"cd\"", find), std::string::npos) << reg;
  EXPECT_NE(reg.find("\"Multi-Line Editor folder\"=\"" + files.Path() + "\""), std::string::npos) << reg;

  CMultiLineEditor later(&owner);
  ASSERT_TRUE(later.Open(&parent, RECT{300, 10, 590, 110}, state, POINT{-1, -1}));
  later.SetCursor({0, 1}, false);
  Script(loop, {Key(VK_ESCAPE)});
  later.FindDialog();
  EXPECT_TRUE(later.FindNext(false));
  EXPECT_EQ(later.GetAnchor(), (TextPosition{3, 2}));  // "cd", the case counting: not "CD"
  Script(loop, {TypeText("in"), Key(VK_RETURN)});  // a bare name is looked for in that folder
  EXPECT_TRUE(later.LoadTextFileDialog());
  EXPECT_EQ(later.GetText().str(), "loaded");
  later.EndEditing();
}

// A name typed into the save dialog that is not a whole path lies in the dialog's folder, not in the
// working folder, and a folder it names that is not there is made only when the user says so.
TEST_F(EditorWindow, TheSaveDialogKeepsTypedNamesInItsFolder) {
  const wb::test::TempFolder files, work;
  files.Write("in.txt", "loaded");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(work.Path());
  ASSERT_TRUE(editor.Open(&parent, RECT{300, 10, 590, 110}, state, POINT{-1, -1}));
  Script(loop, {TypeText(files.Path() + "/in.txt"), Key(VK_RETURN)});
  ASSERT_TRUE(editor.LoadTextFileDialog());  // the dialogs start in that folder now
  (void)wb::TakeLoggedMessages();
  Script(loop, {TypeText("f = 1e39;;/docs/}"), Key(VK_RETURN), Key(VK_ESCAPE)});
  EXPECT_FALSE(editor.SaveTextFileDialog());  // asked, and No is the default answer
  EXPECT_EQ(wb::TakeLoggedMessages().size(), 1u);
  Script(loop, {TypeText("./out"), Key(VK_RETURN)});
  EXPECT_TRUE(editor.SaveTextFileDialog());
  editor.EndEditing();
  std::filesystem::current_path(before);
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "/f = 1e39;;"));
  EXPECT_FALSE(std::filesystem::exists(files.Path() + "/f = 1e39;;"));
  EXPECT_FALSE(std::filesystem::exists(work.Path() + "/out.txt"));
  EXPECT_TRUE(std::filesystem::exists(files.Path() + "/out.txt"));
}

// Replace All ends although the replacement matches the text again, and reports the count.
TEST_F(EditorWindow, ReplaceAllEndsAndGoToLineReportsABadNumber) {
  state.m_text = "a a\r\na";
  ASSERT_TRUE(editor.Open(&parent, RECT{300, 10, 590, 110}, state, POINT{-1, -1}));
  (void)wb::TakeLoggedMessages();
  Script(loop, {Key(VK_TAB), TypeText("aa"), ClickDialog(240, 145), Key(VK_ESCAPE)});
  editor.ReplaceDialog();
  EXPECT_EQ(editor.GetText().str(), "aa aa\r\naa");
  std::vector<CString> said = wb::TakeLoggedMessages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], CString("Replaced 3 occurrences of \"a\"."));
  // Go to line: "2x" is no number (the dialog stays), 99 is the last line.
  Script(loop, {TypeText("2x"), Key(VK_RETURN), Key(VK_BACK), Key(VK_BACK), TypeText("99"), Key(VK_RETURN)});
  editor.GotoLineDialog();
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 1}));
  said = wb::TakeLoggedMessages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].Find("2x"), -1);
  EXPECT_TRUE(editor.IsEditing());
}

// A drag of the selection within the editor moves it (one undo step); a text dragged from
// another program goes in where it is dropped, as ANSI text.
TEST_F(EditorWindow, DragAndDropOfText) {
  state.m_text = "abc def\r\nxyz";
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 300, 110}, state, POINT{-1, -1}));
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({0, 1}, true);  // the first line with its break
  editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(280, 5));
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(280, 12));
  editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(280, 15));
  editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(280, 15));
  loop.PumpMessages();
  EXPECT_EQ(editor.GetText().str(), "xyzabc def\r\n");
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{3, 0}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 1}));
  editor.OnKey('Z', true, false);
  EXPECT_EQ(editor.GetText().str(), state.m_text.str());
  // Onto itself: nothing changes, the caret goes there.
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({7, 0}, true);
  editor.DropText("abc def", {2, 0}, true);
  EXPECT_EQ(editor.GetText().str(), state.m_text.str());
  EXPECT_FALSE(editor.HasSelection());
  // From outside: UTF-8 "é!" at the end of the second line.
  POINT screen{280, 15};
  editor.ClientToScreen(&screen);
  wb::CDragData data;
  data.offersText = true;
  data.text = "\xC3\xA9!";
  EXPECT_EQ(wb::DragMoveAt(data, MK_CONTROL, screen), wb::DROPEFFECT_COPY);
  EXPECT_TRUE(wb::DropAt(data, 0, screen));
  EXPECT_EQ(editor.GetText().str(), "abc def\r\nxyz\xE9!");
  EXPECT_TRUE(editor.IsEditing());
}

// The selection dragged out of the window onto another window of ours: the text goes there as
// UTF-8; a move takes it away here (one undo step brings it back), with Ctrl a copy goes.
TEST_F(EditorWindow, DraggingTheSelectionOut) {
  struct Taker : wb::CDropTarget {
    std::vector<std::string> texts;
    DWORD OnDragEnter(const wb::CDragData& d, DWORD keys, POINT p) override { return OnDragOver(d, keys, p); }
    DWORD OnDragOver(const wb::CDragData&, DWORD keys, POINT) override {
      return (keys & MK_CONTROL) ? wb::DROPEFFECT_COPY : wb::DROPEFFECT_MOVE;
    }
    void OnDragLeave() override {}
    bool OnDrop(const wb::CDragData& d, DWORD, POINT) override {
      texts.push_back(d.text);
      return true;
    }
  };
  CWnd other;
  ASSERT_TRUE(other.Create(RECT{400, 200, 500, 300}, &parent, 0, true));
  Taker taker;
  ASSERT_TRUE(taker.Register(&other));
  state.m_text = "caf\xE9 ok\r\nzz";
  ASSERT_TRUE(editor.Open(&parent, RECT{10, 10, 300, 110}, state, POINT{-1, -1}));
  const auto dragOut = [&](bool ctrl) {
    editor.SetCursor({0, 0}, false);
    editor.SetCursor({4, 0}, true);
    if (ctrl) parent.PostMessage(WM_KEYDOWN, VK_CONTROL, 0);  // held from the press on
    editor.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON | (ctrl ? MK_CONTROL : 0), MAKELPARAM(30, 5));  // in the selection
    editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
    editor.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(430, 240));  // over the other window
    editor.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(430, 240));
    loop.PumpMessages();
  };
  dragOut(false);
  EXPECT_EQ(taker.texts, (std::vector<std::string>{"caf\xC3\xA9"}));
  EXPECT_EQ(editor.GetText().str(), " ok\r\nzz");
  EXPECT_EQ(editor.GetCursor(), (TextPosition{0, 0}));
  EXPECT_EQ(GetCapture(), nullptr);
  editor.OnKey('Z', true, false);
  EXPECT_EQ(editor.GetText().str(), state.m_text.str());
  dragOut(true);
  parent.PostMessage(WM_KEYUP, VK_CONTROL, 0);
  loop.PumpMessages();
  EXPECT_EQ(taker.texts.size(), 2u);
  EXPECT_EQ(editor.GetText().str(), state.m_text.str());
  EXPECT_TRUE(editor.IsEditing());
}

TEST(CodeDialogs, APlaceBesideTheViewOnTheDesktop) {
  const RECT desktop{0, 0, 1280, 1024};
  EXPECT_EQ(wb::CCodeDialog::Placement(RECT{30, 50, 400, 300}, desktop, 300, 100).x, 0);
  const POINT beside = wb::CCodeDialog::Placement(RECT{600, 50, 900, 300}, desktop, 300, 100);
  EXPECT_EQ(beside.x, 255);
  EXPECT_EQ(beside.y, 50);
  EXPECT_EQ(wb::CCodeDialog::Placement(RECT{600, 1000, 900, 1020}, desktop, 300, 100).y, 924);
}

// The other occurrences of a selection get background 5 on every line; a bookmarked line shows
// its circle (palette 6) in the margin, an error line its "!" circle (palette 9).
TEST(MultiLineEditor, OccurrencesAndMarginMarkers) {
  Gdiplus::Startup();
  DspOwner owner;  // background of palette entry i: 0xFFFFFFFF - i
  CMultiLineEditor editor(&owner);
  editor.SetText("ab = 1;\r\nx = ab + ab;\r\ny = 2;\r\nz = 3;");
  editor.SetZoom(5);  // 10-pixel rows
  editor.SetCursor({0, 0}, false);
  editor.SetCursor({2, 0}, true);
  editor.Buffer().SetLineFlag(2, wb::kLineFlagBookmarkFirst << 3, true, true);
  editor.Buffer().SetLineFlag(3, wb::kLineFlagError, true, true);
  Gdiplus::Bitmap picture(300, 40);
  Gdiplus::Graphics g(&picture);
  editor.Draw(&g, Gdiplus::RectF(0, 0, 300, 40));
  const auto count = [&](int row, Gdiplus::ARGB colour, int fromX, int toX) {
    int n = 0;
    for (int x = fromX; x < toX; ++x) {
      Gdiplus::ARGB c = 0;
      picture.GetPixel(x, row * 10 + 5, &c);
      n += c == colour;
    }
    return n;
  };
  EXPECT_GT(count(1, 0xFFFFFFFAu, 40, 300), 0);   // "ab" twice on line 1
  EXPECT_EQ(count(2, 0xFFFFFFFAu, 40, 300), 0);   // none on line 2
  EXPECT_GT(count(0, 0xFFFFFFFBu, 0, 300), 0);    // the selection itself (palette 4)
  EXPECT_GT(count(2, 0xFFFFFFF9u, 0, 40), 0);     // the bookmark's circle
  EXPECT_GT(count(3, 0xFFFFFFF6u, 0, 40), 0);     // the error's circle
  EXPECT_EQ(count(1, 0xFFFFFFF9u, 0, 40), 0);
}

TEST(MultiLineEditor, TheCodeViewSaysWhenLinesFollowBelow) {
  Gdiplus::Startup();
  DspOwner owner;
  CMultiLineEditor editor(&owner);
  CMultiLineStateData state;
  std::string text;
  for (int i = 0; i < 30; ++i) text += (i ? "\r\n" : "") + std::string("// line");
  state.m_text = CString(text.c_str());
  editor.RestoreState(state);
  editor.Recolour();
  editor.SetZoom(5);  // 10-pixel rows
  Gdiplus::Bitmap picture(200, 100);
  Gdiplus::Graphics g(&picture);
  EXPECT_TRUE(editor.Draw(&g, Gdiplus::RectF(0, 0, 200, 100)));
  EXPECT_EQ(editor.GetScreenLines(), 10);
  editor.ScrollToLine(20);
  EXPECT_FALSE(editor.Draw(&g, Gdiplus::RectF(0, 0, 200, 100)));
  // The rows are drawn: the first row's background is the palette's code background.
  Gdiplus::ARGB c = 0;
  picture.GetPixel(199, 5, &c);
  EXPECT_EQ(c, 0xFFFFFFFFu);
}

}  // namespace

namespace {

// The user's data folder of this test program: a folder of the build tree, set before anything
// asks for it.
const bool kUserData = [] {
  const std::string folder = std::string(WB_BINARY_DIR) + "/codeedit-userdata";
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  return true;
}();

TEST(CodeSnippets, DefaultCodeAndSnippetsOfACategory) {
  ASSERT_TRUE(kUserData);
  const CString root = wb::GetSnippetFolder("Dsp", false);
  DeleteFolderRecursive(root);
  EXPECT_EQ(wb::LoadDefaultCode("Dsp"), CString());
  ASSERT_TRUE(WriteTextFile(root + "/Filters/Low pass.txt", "lp = 1;", true));
  ASSERT_TRUE(WriteTextFile(root + "/Gain.txt", "out = in * g;", true));
  ASSERT_TRUE(WriteTextFile(root + "/Empty/Deeper/Note.md", "not a snippet", true));

  DspOwner owner;
  CMultiLineEditor editor(&owner);
  CMultiLineStateData state;
  state.m_text = "streamin in;\r\nstreamout out;\r\n";
  editor.RestoreState(state);
  // Set Default writes the whole text (nothing selected); it is no snippet itself.
  EXPECT_TRUE(editor.OnCommand(CMultiLineEditor::kCommandSetDefault));
  EXPECT_EQ(wb::LoadDefaultCode("Dsp"), state.m_text);
  const std::vector<wb::CodeSnippet>& menu = editor.BuildSnippetMenu();
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].menuPath, CString("Gain"));  // the category folder's own first
  EXPECT_EQ(menu[1].menuPath, CString("Filters/Low pass"));
  // A snippet goes in at the caret as one undoable edit, selected.
  editor.SetCursor(editor.Buffer().End(), false);
  EXPECT_TRUE(editor.OnCommand(CMultiLineEditor::kCommandFirstSnippet));
  EXPECT_EQ(editor.GetText(), state.m_text + "out = in * g;");
  EXPECT_TRUE(editor.HasSelection());
  EXPECT_FALSE(editor.OnCommand(CMultiLineEditor::kCommandFirstSnippet + 2));
  ASSERT_TRUE(editor.Buffer().Undo());
  EXPECT_EQ(editor.GetText(), state.m_text);
}

// The context menu's commands show the keys that run them after a tab, as the editor's keys
// table gives them; the others show none.
TEST(MultiLineEditor, TheContextMenuShowsEachCommandsKeys) {
  using E = CMultiLineEditor;
  const std::map<UINT, std::string> keys = {
      {E::kCmdUndo, "Undo\tCtrl+Z"},
      {E::kCmdRedo, "Redo\tCtrl+Y"},
      {E::kCmdCut, "Cut\tCtrl+X"},
      {E::kCmdCopy, "Copy\tCtrl+C"},
      {E::kCmdPaste, "Paste\tCtrl+V"},
      {E::kCmdDuplicate, "Duplicate\tCtrl+D"},
      {E::kCmdDeleteLine, "Delete Line\tCtrl+L"},
      {E::kCmdSelectAll, "Select All\tCtrl+A"},
      {E::kCmdFind, "Find...\tCtrl+F"},
      {E::kCmdFindNext, "Find Next\tF3"},
      {E::kCmdFindPrevious, "Find Previous\tShift+F3"},
      {E::kCmdReplace, "Replace...\tCtrl+H"},
      {E::kCmdGotoLine, "Go to Line...\tCtrl+G"},
      {E::kCmdToggleBookmark, "Toggle Bookmark\tCtrl+F2"},
      {E::kCmdNextBookmark, "Next Bookmark\tF2"},
      {E::kCmdPreviousBookmark, "Previous Bookmark\tShift+F2"},
      {E::kCmdClearBookmarks, "Clear All Bookmarks\tCtrl+Shift+F2"},
  };
  DspOwner owner;
  CMultiLineEditor editor(&owner);
  std::map<UINT, std::string> shown;
  for (const CodeMenuItem& item : editor.BuildContextMenu())
    if (item.id != 0 && item.text.Find('\t') >= 0) shown[item.id] = item.text.str();
  EXPECT_EQ(shown, keys);
}

// The snippet sub-menu of a category: its own snippets, then a sub-menu per folder that holds any
// (at any depth), then the three commands; "{default}" is no snippet, "{Default}" is.
TEST(CodeSnippets, TheSubMenuFollowsTheFolders) {
  ASSERT_TRUE(kUserData);
  const CString root = wb::GetSnippetFolder("Dsp", false);
  DeleteFolderRecursive(root);
  for (const char* file : {"{default}.txt", "{Default}.txt", "filter.txt", "Envelopes/adsr.txt", "Envelopes/ar.TXT",
                           "Osc/Wavetables/saw.txt", "Empty/readme.md"})
    ASSERT_TRUE(WriteTextFile(root + "/" + file, "x", true));
  DspOwner owner;
  CMultiLineEditor editor(&owner);
  const std::vector<CodeMenuItem> menu = editor.BuildContextMenu();
  ASSERT_GE(menu.size(), 2u);
  const CodeMenuItem& snippets = menu[0];
  EXPECT_EQ(snippets.text, CString("Snippets"));
  // Flattened: the item texts, sub-menus as "name>" followed by their items and "<".
  std::string shape;
  const std::function<void(const CodeMenuItem&)> walk = [&](const CodeMenuItem& m) {
    for (const CodeMenuItem& item : m.items) {
      if (item.id == 0 && item.text.IsEmpty()) {
        shape += "-,";
      } else if (item.id == 0) {
        shape += item.text.str() + ">";
        walk(item);
        shape += "<,";
      } else {
        shape += item.text.str() + ":" + std::to_string(item.id) + ",";
      }
    }
  };
  walk(snippets);
  EXPECT_EQ(shape,
            "filter:61200,{Default}:61201,Envelopes>adsr:61202,ar:61203,<,Osc>Wavetables>saw:61204,<,<,-,"
            "Set Default:61000,Save Snippet...:61001,Open Snippets Folder...:61002,");
  // Without snippets: only the commands, without a separator.
  DeleteFolderRecursive(root);
  EXPECT_EQ(editor.BuildContextMenu()[0].items.size(), 3u);
}

// F3 repeats the remembered search round the end, Shift+F3 goes back; Ctrl+F3 finds the next
// occurrence of the whole identifier at the caret.
TEST(MultiLineEditor, FindNextAndOccurrences) {
  DspOwner owner;
  CMultiLineEditor editor(&owner);
  editor.SetText("x1 = x;\r\ny = X1 + x1;\r\nz = x1x;");
  EXPECT_FALSE(editor.HasSearch());
  editor.SetSearch("x1", wb::kFindWholeWord);
  editor.SetCursor({3, 0}, false);
  editor.OnKey(VK_F1 + 2, false, false);
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{4, 1}));  // "X1": the case does not count
  editor.OnKey(VK_F1 + 2, false, false);
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{9, 1}));
  editor.OnKey(VK_F1 + 2, false, false);  // "x1x" is no whole word: round to the start
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{0, 0}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{2, 0}));
  editor.OnKey(VK_F1 + 2, false, true);  // back, round the start
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{9, 1}));
  editor.SetSearch("nothing", 0);
  (void)wb::TakeLoggedMessages();
  EXPECT_FALSE(editor.FindNext(false));
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{9, 1}));  // where it was
  const std::vector<CString> said = wb::TakeLoggedMessages();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].Find("nothing"), -1);
  // Occurrences: the identifier "x1" around the caret, not "x"; the caret keeps its place in it.
  editor.SetCursor({1, 0}, false);
  editor.OnKey(VK_F1 + 2, true, false);
  EXPECT_EQ(editor.GetCursor(), (TextPosition{10, 1}));
  EXPECT_FALSE(editor.HasSelection());
  editor.OnKey(VK_F1 + 2, true, false);  // round the end
  EXPECT_EQ(editor.GetCursor(), (TextPosition{1, 0}));
  editor.OnKey(VK_F1 + 2, true, true);  // back round the start
  EXPECT_EQ(editor.GetCursor(), (TextPosition{10, 1}));
  // A selection is found as plain text ("x1x" counts), and the match is selected.
  editor.SelectFound({9, 1}, 2);
  editor.FindOccurrence(true);
  EXPECT_EQ(editor.GetAnchor(), (TextPosition{4, 2}));
  EXPECT_EQ(editor.GetCursor(), (TextPosition{6, 2}));
}

// A Ruby component's new script colours its open editor window at once with the script's own
// `parse`, also when the text comes from elsewhere than the window's typing (an undo hands it
// over so); typed text is coloured once, though the component's rebuild colours it as well.
TEST_F(EditorWindow, ARubyScriptsNewParseColoursItsOpenEditor) {
  wb::InstallCodeEditors();
  ICodeEditors* editors = wb::CodeEditors();
  ASSERT_NE(editors, nullptr);
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  ASSERT_TRUE(ruby);
  ruby->SetScript("x = 1");
  ASSERT_TRUE(editors->Open(*ruby, parent.GetSafeHwnd(), ruby->GetCodeState(), RECT{10, 10, 310, 110}, POINT{-1, -1}, 5));
  CMultiLineEditor* window = editors->GetWindowEditor(*ruby);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->GetLineColours().empty());
  // Every line's first character as a keyword.
  ruby->SetScript(wbtest::kFirstCharacterKeywordParse);
  ASSERT_EQ(ruby->GetErrorText(), CString());
  ASSERT_FALSE(window->GetLineColours().empty());
  EXPECT_EQ(window->GetLineColours()[0].GetRange(0).kind, 3);  // :keyword
  EXPECT_EQ(window->GetLineColours()[0].GetRange(0).end, 1);
  // And back: a script without `parse` leaves the window's text without colours.
  ruby->SetScript("x = 2");
  EXPECT_TRUE(window->GetLineColours().empty());
  editors->Forget(*ruby);
}

// An owner that colours its editor through the installed editors when the text changes is
// coloured once for each typed character.
TEST_F(EditorWindow, TypedTextIsColouredOnce) {
  wb::InstallCodeEditors();
  struct Owner : DspOwner {
    int parses = 0;
    void ParseText(const CString& text, std::vector<CTextColourRanges>& lines, int& errorLine) override {
      ++parses;
      DspOwner::ParseText(text, lines, errorLine);
    }
    void OnTextChanged(const CMultiLineStateData& state) override {
      DspOwner::OnTextChanged(state);
      wb::CodeEditors()->Recolour(*this);
    }
  } owner;
  ICodeEditors* editors = wb::CodeEditors();
  ASSERT_TRUE(editors->Open(owner, parent.GetSafeHwnd(), state, RECT{10, 10, 310, 110}, POINT{-1, -1}, 5));
  CMultiLineEditor* window = editors->GetWindowEditor(owner);
  ASSERT_NE(window, nullptr);
  owner.parses = 0;
  window->OnCharacter('x');
  EXPECT_EQ(owner.parses, 1);
  EXPECT_EQ(owner.changes.size(), 1u);
  editors->Forget(owner);
}

}  // namespace
