// The text components through `wirebench run`, every printed value compared with what python
// computes on its own (tests/tools/check_text.py: str methods, codecs, int(..., 16), re with the
// format-string expressions and % formatting, uuid).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

// The suite's cases in one run of the check: one python, one wirebench batch.
const wb::test::SharedCheckRun kTextComponentsRunCases("check_text.py",
                                        "strings hex arrays format rules statemachine files shell stringformat guid");

TEST(TextComponentsRun, StringComponentsMatchPython) { EXPECT_TRUE(kTextComponentsRunCases.CasesPass("strings hex arrays")); }

TEST(TextComponentsRun, FormatStringMatchesPythonPercentFormatting) {
  EXPECT_TRUE(kTextComponentsRunCases.CasesPass("format"));
}

// Grammars drawn with the rule components against python's re (atomic groups, possessive
// repetitions): recursion, left recursion, repetitions of empty matches, actions and their values.
TEST(TextComponentsRun, ParserRulesMatchPythonRe) { EXPECT_TRUE(kTextComponentsRunCases.CasesPass("rules")); }

TEST(TextComponentsRun, StateMachineFollowsItsDefinition) { EXPECT_TRUE(kTextComponentsRunCases.CasesPass("statemachine")); }

// Saving into folders that do not exist yet, loading, and wildcard searches in a folder tree made
// by the test, against python's own reading of the files and fnmatch.
TEST(TextComponentsRun, TextFilesAndFileSearch) { EXPECT_TRUE(kTextComponentsRunCases.CasesPass("files")); }

// A program started through the shell gets the arguments python's list2cmdline wrote, one by one.
TEST(TextComponentsRun, ShellExecutePassesArgumentsExactly) { EXPECT_TRUE(kTextComponentsRunCases.CasesPass("shell")); }

// String formats made from texts and described again, loaded from their records and saved back.
TEST(TextComponentsRun, StringFormatsFromTextsAndRecords) { EXPECT_TRUE(kTextComponentsRunCases.CasesPass("stringformat")); }

TEST(TextComponentsRun, GuidsAreFreshVersion4AndSaved) { EXPECT_TRUE(kTextComponentsRunCases.CasesPass("guid")); }

}  // namespace
