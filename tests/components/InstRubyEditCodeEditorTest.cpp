// The Ruby component as the owner of its code editor: its script's `parse` colours the text line
// by line through a LineFormat, and a `parse` that does not return is stopped at the script
// time-out with no colours and its error shown, the UI thread free again.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/ruby/InstRubyEdit.h"
#include "model/TimedEvent.h"
#include "platform/RunMode.h"
#include "ruby/RubySettings.h"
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

// Last: a parse that does not return leaves the script thread busy for the tests after it.
TEST(InstRubyEditCodeEditor, TheScriptsParseColoursAndATimedOutParseShowsItsError) {
  wb::ScopedRunMode mode(0);
  wb::test::ScopedSetting timeout(wb::RubyTimeout, wb::SetRubyTimeout, -300);
  wbtest::Schematic s;
  const float at[2] = {0, 0};
  auto* ruby = dynamic_cast<CInstRubyEdit*>(s.Add(CreateComponent(TypeIds::RubyEdit, s.root(), at)));
  ASSERT_TRUE(ruby);
  EXPECT_EQ(ruby->GetSnippetCategory(), CString("Ruby"));
  ruby->SetScript(
      "def parse(text, format)\n"
      "  text.split(\"\\r\\n\", -1).each do |line|\n"
      "    format.newLine\n"
      "    format.addSection(0, 1, :keyword)\n"
      "    format.endLine(line.length)\n"
      "  end\n"
      "end");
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
