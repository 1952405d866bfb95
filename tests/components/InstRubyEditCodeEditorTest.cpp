// The Ruby component as the owner of its code editor: its script's `parse` colours the text line
// by line through a LineFormat, and a `parse` that does not return is stopped at the script
// time-out with no colours and its error shown, the UI thread free again.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/ComponentCreators.h"
#include "catalogue/TypeIdNames.h"
#include "components/ruby/InstRubyEdit.h"
#include "platform/RunMode.h"
#include "ruby/RubySettings.h"
#include "tests/support/ScopedSetting.h"
#include "tests/support/TestKinds.h"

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
