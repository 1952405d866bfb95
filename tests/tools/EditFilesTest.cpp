// `wirebench edit` as a user meets it: a new schematic, Ctrl+S, Ctrl+Shift+S and closing with
// unsaved edits answered each way, a failed save that leaves the old file whole
// (tests/tools/check_edit_files.py: one batch for the table, on the Xvfb of its own as well); and
// `--help` and a wrong option on every command (tests/tools/check_help.py: one batch); what a new
// user meets first: the keyboard where the click was, a code text under a link, the pins' names
// in their hover texts and the status bar, a compile error's reason, and Space starting a new
// search (tests/tools/check_edit_first_steps.py: one batch).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(EditFiles, NewSchematicSavesAndClosingLosesNothing) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_files.py"), "ok edit files\nok edit files x11\n");
}

TEST(EditFirstSteps, KeysFollowTheClickAndPinsAndErrorsSayWhatTheyAre) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_first_steps.py"),
            "ok focus\nok through\nok pins\nok status\nok error\nok insert\nok panel\nok space\n");
}

TEST(CommandHelp, EveryCommandAnswersHelpAndAWrongOption) {
  wb::test::TempFolder work;
  // The test host, where this tree builds it.
  const std::string host = std::string(WB_BINARY_DIR) + "/bin/wbvst3host";
  const auto r = wb::test::RunCheckScript("check_help.py", work.Path(), std::filesystem::exists(host) ? host : "");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok help\n");
}

}  // namespace
