// What the command line refuses, seen from outside (tests/tools/check_refusals.py): a table of
// command lines in one batch whose values do not fit (JSON numbers by pointer and line, dialog
// answers, names, ids, options), each refused with one line that names the value and what it
// takes, its status and no output file; a full standard output that fails the command with the
// system's reason; the editor's monkey on a tree without toolbox module files, in one line.
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"

namespace {

TEST(CommandRefusals, ValuesThatDoNotFitAreNamedWithWhatTheyTakeAndNothingIsWritten) {
  EXPECT_TRUE(wb::test::CasesPass("check_refusals.py", "values"));
}

TEST(CommandRefusals, AFullStandardOutputFailsTheCommandWithTheSystemsReason) {
  EXPECT_TRUE(wb::test::CasesPass("check_refusals.py", "stdout"));
}

TEST(CommandRefusals, TheMonkeyWithoutToolboxModuleFilesSaysSoInOneLine) {
  EXPECT_TRUE(wb::test::CasesPass("check_refusals.py", "monkey"));
}

}  // namespace
