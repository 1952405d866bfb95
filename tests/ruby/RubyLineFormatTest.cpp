// LineFormat, through which a script's `parse` colours its code: lines and sections written into
// the caller's colour lines, styles by their Symbol (anything else is kind 0), sections that end
// before they start dropped, lines normalised to their length; a LineFormat a script makes, or
// one whose call has ended, raises TypeError.
#include <gtest/gtest.h>

#include <vector>

#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "ruby/RubyServiceClasses.h"
#include "tests/ruby/RubyTestHost.h"
#include "util/TextColourRanges.h"

namespace {

CString EvalOn(RubyValue self, const char* script) {
  int state = 0;
  RubyValue answer = CRubyInterpreter::EvalStringInObject(self, script, &state);
  return state ? CString("raised") : RubyValueToString(answer);
}

}  // namespace

TEST(RubyLineFormat, WritesSectionsIntoTheCallersLines) {
  wb::test::StartedRubyHost();
  std::vector<CTextColourRanges> lines(3);  // cleared first, as the parser does
  CString answer, afterwards, madeByScript;
  wb::test::OnRubyThread([&] {
    RubyValue format = wb::NewLineFormat(&lines);
    answer = EvalOn(format,
                    "endLine(4)\n"  // no line yet: nothing
                    "clear\n"
                    "addSection(0, 1, :keyword)\n"  // no line yet: nothing
                    "newLine\n"
                    "addSection(6, 8, :schematic)\n"
                    "addSection(0, 2, :keyword)\n"
                    "addSection(4, 3, :comment)\n"  // ends before it starts
                    "addSection(3, 3, 'keyword')\n"  // a String is no style
                    "endLine(12)\n"
                    "newLine\n"
                    "addSection(0, 4, :delimeter)\n"
                    "[newLine, addSection(0, 0, :ident), endLine(0)].inspect");
    wb::DetachLineFormat(format);
    afterwards = EvalOn(format, "begin; newLine; rescue TypeError; 'TypeError'; end");
    madeByScript = EvalOn(format, "begin; LineFormat.new.addSection(0, 1, :string); rescue TypeError; 'TypeError'; end");
  });
  EXPECT_EQ(answer, "[nil, nil, nil]");
  EXPECT_EQ(afterwards, "TypeError");
  EXPECT_EQ(madeByScript, "TypeError");
  ASSERT_EQ(lines.size(), 3u);
  struct Want {
    int start, end, kind;
  };
  const std::vector<std::vector<Want>> want = {
      {{0, 2, 3}, {3, 3, 0}, {4, 5, -1}, {6, 8, 19}, {9, 11, -1}},
      {{0, 4, 1}},
      {{0, 0, 0}},
  };
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(lines[i].GetCount(), static_cast<int>(want[i].size())) << "line " << i;
    for (size_t j = 0; j < want[i].size(); ++j) {
      const CTextColourRange r = lines[i].GetRange(static_cast<int>(j));
      EXPECT_EQ(r.start, want[i][j].start) << i << "," << j;
      EXPECT_EQ(r.end, want[i][j].end) << i << "," << j;
      EXPECT_EQ(r.kind, want[i][j].kind) << i << "," << j;
      EXPECT_EQ(r.background, -1) << i << "," << j;
    }
  }
}
