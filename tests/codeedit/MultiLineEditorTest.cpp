// The code editor without a window: typing and keys through its key handler, the owner told of
// each change, the error line of the owner's colouring, the saved state's line flags, undo to the
// same bytes, Escape back to the start state, and the code view's picture (more lines below).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "code/CompiledCode.h"
#include "codeedit/MultiLineEditor.h"
#include "components/stream/CodeParser.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"
#include "util/Folders.h"

namespace {

using wb::CMultiLineEditor;
using wb::TextPosition;

// An owner that colours DSP code as the DSP code component does and records what it hears.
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
  CMultiLineStateData start;
  start.m_text = "streamin in;\r\nstreamout out;\r\nout = in;";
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

TEST(MultiLineEditor, KeysMoveTheCaretAndExtendTheSelection) {
  DspOwner owner;
  CMultiLineEditor editor(&owner);
  CMultiLineStateData start;
  start.m_text = "ab cd\r\n\tx";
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
  EXPECT_EQ(editor.GetText().str(), "\ta\r\n\t    b\r\n\r\n\tc");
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

}  // namespace
