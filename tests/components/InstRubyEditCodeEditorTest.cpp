// The Ruby component as the owner of its code editor: its script's `parse` colours the text line
// by line through a LineFormat, and a `parse` that does not return is stopped at the script
// time-out with no colours and its error shown, the UI thread free again.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/ruby/InstRubyEdit.h"
#include "model/GuiMouseEvent.h"
#include "model/TimedEvent.h"
#include "platform/Clipboard.h"
#include "code/ConnectorTypeIds.h"
#include "platform/RunMode.h"
#include "ruby/RubySettings.h"
#include "tests/support/RubyParseScripts.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestKinds.h"

// The event methods' sub-menu heads the editor's menu; a method's command gives its definition.
TEST(InstRubyEditCodeEditor, TheMethodsMenuInsertsADefinition) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  ASSERT_TRUE(ruby);
  std::vector<CodeMenuItem> menu = {{0, "Snippets", true, {{61200, "a", true, {}}}}};
  ruby->AddContextMenuItems(menu);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].id, 0u);
  ASSERT_EQ(menu[0].items.size(), 33u);
  EXPECT_EQ(menu[0].items[6].text, CString("init"));
  EXPECT_EQ(menu[0].items[6].id, 61106u);
  EXPECT_TRUE(menu[1].text.IsEmpty());  // a separator before the snippets
  struct Case {
    UINT id;
    bool handled;
    const char* text;
  } const cases[] = {{61106, true, "def init\r\n\t\r\nend\r\n"},
                     {61100, true, "def draw(i, v)\r\n\t\r\nend\r\n"},
                     {61099, false, ""},
                     {61133, false, ""}};
  for (const Case& c : cases) {
    CString text;
    EXPECT_EQ(ruby->OnContextCommand(c.id, text), c.handled) << c.id;
    EXPECT_EQ(text, CString(c.text)) << c.id;
  }
}

// The error line moves the code's error mark when the refresh event fires (no editor open).
TEST(InstRubyEditCodeEditor, TheRefreshMarksTheErrorLine) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  ASSERT_TRUE(ruby);
  ruby->SetScript("def init\r\n  x = 1\r\n  y = (\r\nend");
  const int line = ruby->GetErrorLine();
  ASSERT_GE(line, 1);
  CTimedEventRefreshRubyEditor refresh(ruby);
  refresh.Fire();
  EXPECT_EQ(ruby->GetCodeState().m_lineFlags, (std::map<int, int>{{line, 1}}));
  ruby->SetScript("def init\r\n  x = 1\r\nend");
  EXPECT_EQ(ruby->GetErrorLine(), -1);
  refresh.Fire();
  EXPECT_TRUE(ruby->GetCodeState().m_lineFlags.empty());
}

// The body below the code: the pane's height and the ON/OFF button follow the pins, the
// divider drags down to half a unit and a double click takes back the other height, the button
// switches the script off and on, and a right click in the pane copies the messages.
TEST(InstRubyEditCodeEditor, TheBodyBelowTheCode) {
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  ASSERT_TRUE(ruby);
  ASSERT_TRUE(ruby->Resize(Gdiplus::SizeF(20, 10)));
  using Pins = std::vector<CInstRubyEdit::Pin>;
  const CInstRubyEdit::Pin f{ConnectorTypes::Float, "x"};
  // The body is W 16 by H 8 units inside its outline; the pane set to 6 units shows
  // M = min(6, H - max(2n, 2)); the button is (W - 2, H - c, 3, c) with c = min(M - 0.5, 2).
  EXPECT_EQ(ruby->GetCodeArea().Width, 16.0f);
  struct Case {
    int pins;
    float pane;
    std::vector<float> onOff;
  } const cases[] = {{1, 6, {14, 6, 3, 2}}, {2, 4, {14, 6, 3, 2}}, {3, 2, {14, 6.5f, 3, 1.5f}}, {4, 0, {14, 8, 3, 0}}};
  for (const Case& c : cases) {
    ruby->SetConnectors(Pins(static_cast<size_t>(c.pins), f), Pins(1, f));
    EXPECT_EQ(ruby->GetMessagePaneHeight(), c.pane) << c.pins;
    const Gdiplus::RectF b = ruby->GetOnOffArea();
    EXPECT_EQ(std::vector<float>({b.X, b.Y, b.Width, b.Height}), c.onOff) << c.pins;
  }
  ruby->SetConnectors(Pins(1, f), Pins(1, f));
  const CMousePositionInfo* info = ruby->GetItemAt(Gdiplus::PointF(5, 5));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->m_hint, CString("Right click to copy messages to clipboard."));

  const auto mouse = [&](int kind, float x, float y) {
    CGuiMouseEvent e;
    e.m_kind = kind;
    e.m_x = x;
    e.m_y = y;
    ruby->OnMouse(&e);
    return e.m_handled;
  };
  // The divider (y 2 to 2.5) dragged to the bottom: half a unit is left.
  EXPECT_TRUE(mouse(CGuiMouseEvent::LeftDown, 10, 2.2f));
  EXPECT_TRUE(mouse(CGuiMouseEvent::MoveCaptured, 10, 5));
  EXPECT_EQ(ruby->GetMessagePaneHeight(), 3.0f);
  mouse(CGuiMouseEvent::MoveCaptured, 10, 12);
  EXPECT_EQ(ruby->GetMessagePaneHeight(), 0.5f);
  mouse(CGuiMouseEvent::LeftUpCaptured, 10, 12);
  // A double click on it swaps with the remembered height (half a unit as well).
  mouse(CGuiMouseEvent::LeftDoubleClick, 10, 7.7f);
  EXPECT_EQ(ruby->GetPaneHeightSetting(), 0.5f);
  mouse(CGuiMouseEvent::LeftDown, 10, 7.7f);
  mouse(CGuiMouseEvent::MoveCaptured, 10, 3);
  mouse(CGuiMouseEvent::LeftUpCaptured, 10, 3);
  EXPECT_EQ(ruby->GetMessagePaneHeight(), 5.0f);
  mouse(CGuiMouseEvent::LeftDoubleClick, 10, 3.2f);
  EXPECT_EQ(ruby->GetMessagePaneHeight(), 0.5f);
  mouse(CGuiMouseEvent::LeftDoubleClick, 10, 7.7f);
  EXPECT_EQ(ruby->GetMessagePaneHeight(), 5.0f);

  // The messages: watches in name order, then the result and the console after empty lines; an
  // error alone.
  ruby->SetScript("def init\r\n  watch 'b', 2\r\n  watch 'a', 1\r\n  puts 'hi'\r\nend");
  const CString messages = CString("a: 1\r\nb: 2\r\n\r\n") + ruby->GetResultText() + "\r\n\r\nhi\r\n";
  EXPECT_EQ(ruby->GetMessages(), messages);
  EXPECT_TRUE(mouse(CGuiMouseEvent::RightDown, 10, 6));
  std::string clip;
  ASSERT_TRUE(wb::GetClipboardText(clip));
  EXPECT_EQ(clip, messages.str());
  ruby->SetScript("def init\r\n  x = (\r\nend");
  EXPECT_EQ(ruby->GetMessages(), ruby->GetErrorText());

  // The button switches the script off and on.
  EXPECT_FALSE(ruby->IsOff());
  EXPECT_TRUE(mouse(CGuiMouseEvent::LeftDown, 16, 7));
  EXPECT_TRUE(ruby->IsOff());
  mouse(CGuiMouseEvent::LeftDown, 16, 7);
  EXPECT_FALSE(ruby->IsOff());
}

// Last: a parse that does not return leaves the script thread busy for the tests after it.
TEST(InstRubyEditCodeEditor, TheScriptsParseColoursAndATimedOutParseShowsItsError) {
  wb::ScopedRunMode mode(0);
  wb::test::ScopedSetting timeout(wb::RubyTimeout, wb::SetRubyTimeout, -300);
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  ASSERT_TRUE(ruby);
  EXPECT_EQ(ruby->GetSnippetCategory(), CString("Ruby"));
  ruby->SetScript(wbtest::kFirstCharacterKeywordParse);
  ASSERT_EQ(ruby->GetErrorText(), CString());
  std::vector<CTextColourRanges> lines;
  int errorLine = 7;
  ruby->ParseText("def\r\nx", lines, errorLine);
  EXPECT_EQ(errorLine, -1);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].GetCount(), 2);
  EXPECT_EQ(lines[0].GetRange(0).kind, 3);  // :keyword
  EXPECT_EQ(lines[0].GetRange(0).end, 1);
  EXPECT_EQ(lines[0].GetRange(1).kind, -1);
  EXPECT_EQ(lines[1].GetRange(0).end, 1);  // a section beyond the line is kept

  // An empty text asks nothing.
  ruby->ParseText("", lines, errorLine);
  EXPECT_TRUE(lines.empty());

  ruby->SetScript("def parse(text, format)\n  format.newLine\n  loop {}\nend");
  ruby->ParseText("def", lines, errorLine);
  EXPECT_TRUE(lines.empty());
  EXPECT_NE(ruby->GetErrorText(), CString());
}
