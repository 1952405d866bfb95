// The export's command line seen from outside (tests/tools/check_export_answers.py): what a
// confirmed export leaves for the next one (two exports in one HOME keep the vendor and the class
// id; a new class id only on request), and a table of command lines that must fail, each with one
// line naming the problem, its status and no output file, run in one batch. And the editor's plug-in
// export on an X display with openbox (tests/tools/check_edit_export_x11.py): the VST 2 page's
// Export says in a message window why nothing is written, and the test host that an export
// starts is reaped when its window closes.
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"

namespace {

TEST(ExportAnswers, TwoExportsInOneHomeKeepTheVendorAndClassIdUntilANewOneIsAskedFor) {
  EXPECT_TRUE(wb::test::CasesPass("check_export_answers.py", "remembered"));
}

TEST(ExportAnswers, FailuresNameTheProblemEndNonZeroAndWriteNothing) {
  EXPECT_TRUE(wb::test::CasesPass("check_export_answers.py", "failures"));
}

TEST(ExportAnswers, TheVst2PagesExportShowsItsMessageInAWindow) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_export_x11.py", "vst2message"));
}

TEST(ExportAnswers, TheTestHostIsReapedWhenItsWindowCloses) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_export_x11.py", "reaped"));
}

}  // namespace
