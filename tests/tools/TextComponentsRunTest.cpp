// The text components through `wirebench run`, every printed value compared with what python
// computes on its own (tests/tools/check_text.py: str methods, codecs, int(..., 16), re with the
// format-string expressions and % formatting, uuid).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kTextComponentsRunCheck = "check_text.py";

TEST(TextComponentsRun, StringComponentsMatchPython) { EXPECT_TRUE(wb::test::CasesPass(kTextComponentsRunCheck, "strings hex arrays")); }

TEST(TextComponentsRun, FormatStringMatchesPythonPercentFormatting) {
  EXPECT_TRUE(wb::test::CasesPass(kTextComponentsRunCheck, "format"));
}

// Grammars drawn with the rule components against python's re (atomic groups, possessive
// repetitions): recursion, left recursion, repetitions of empty matches, actions and their values.
TEST(TextComponentsRun, ParserRulesMatchPythonRe) { EXPECT_TRUE(wb::test::CasesPass(kTextComponentsRunCheck, "rules")); }

TEST(TextComponentsRun, StateMachineFollowsItsDefinition) { EXPECT_TRUE(wb::test::CasesPass(kTextComponentsRunCheck, "statemachine")); }

// Saving into folders that do not exist yet, loading, and wildcard searches in a folder tree made
// by the test, against python's own reading of the files and fnmatch.
TEST(TextComponentsRun, TextFilesAndFileSearch) { EXPECT_TRUE(wb::test::CasesPass(kTextComponentsRunCheck, "files")); }

// A program started through the shell gets the arguments python's list2cmdline wrote, one by one.
TEST(TextComponentsRun, ShellExecutePassesArgumentsExactly) { EXPECT_TRUE(wb::test::CasesPass(kTextComponentsRunCheck, "shell")); }

// String formats made from texts and described again, loaded from their records and saved back.
TEST(TextComponentsRun, StringFormatsFromTextsAndRecords) { EXPECT_TRUE(wb::test::CasesPass(kTextComponentsRunCheck, "stringformat")); }

TEST(TextComponentsRun, GuidsAreFreshVersion4AndSaved) { EXPECT_TRUE(wb::test::CasesPass(kTextComponentsRunCheck, "guid")); }

}  // namespace
