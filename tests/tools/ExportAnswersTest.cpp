// The export's command line seen from outside (tests/tools/check_export_answers.py): what a
// confirmed export leaves for the next one (two exports in one HOME keep the vendor and the class
// id; a new class id only on request), and a table of command lines that must fail, each with one
// line naming the problem, its status and no output file, run in one batch; the class id follows
// the plug-in's name over exports. And the editor's plug-in export on an X display with openbox
// (tests/tools/check_edit_export_x11.py): the VST 2 page's Export says in a message window why
// nothing is written, the dialog's defaults export the 64-bit plug-in and say so in a message
// window, the test host that an export starts is reaped when its window closes, and an open
// editor keeps the class id that a command-line export gave a name.
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"

namespace {

TEST(ExportAnswers, TwoExportsInOneHomeKeepTheVendorAndClassIdUntilANewOneIsAskedFor) {
  EXPECT_TRUE(wb::test::CasesPass("check_export_answers.py", "remembered"));
}

TEST(ExportAnswers, TheClassIdFollowsThePluginsNameAcrossExports) {
  EXPECT_TRUE(wb::test::CasesPass("check_export_answers.py", "names"));
}

TEST(ExportAnswers, FailuresNameTheProblemEndNonZeroAndWriteNothing) {
  EXPECT_TRUE(wb::test::CasesPass("check_export_answers.py", "failures"));
}

TEST(ExportAnswers, TheVst2PagesExportShowsItsMessageInAWindow) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_export_x11.py", "vst2message"));
}

TEST(ExportAnswers, TheDefaultExportWritesThe64BitPluginAndItsHostIsReaped) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_export_x11.py", "reaped"));
}

TEST(ExportAnswers, AnOpenEditorKeepsTheClassIdOfACommandLineExport) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_export_x11.py", "classids"));
}

}  // namespace
