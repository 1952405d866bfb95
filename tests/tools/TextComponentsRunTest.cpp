// The text components through `wirebench run`, every printed value compared with what python
// computes on its own (tests/tools/check_text.py: str methods, codecs, int(..., 16), re with the
// format-string expressions and % formatting, uuid).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const kCheck = "check_text.py";

std::string Check(const std::string& cases) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kCheck, work.Path(), cases);
  return wb::test::CheckOutput(r);
}

TEST(TextComponentsRun, StringComponentsMatchPython) {
  EXPECT_EQ(Check("strings hex arrays"), "ok strings\nok hex\nok arrays\n");
}

TEST(TextComponentsRun, FormatStringMatchesPythonPercentFormatting) {
  EXPECT_EQ(Check("format"), "ok format\n");
}

// Grammars drawn with the rule components against python's re (atomic groups, possessive
// repetitions): recursion, left recursion, repetitions of empty matches, actions and their values.
TEST(TextComponentsRun, ParserRulesMatchPythonRe) { EXPECT_EQ(Check("rules"), "ok rules\n"); }

TEST(TextComponentsRun, StateMachineFollowsItsDefinition) { EXPECT_EQ(Check("statemachine"), "ok statemachine\n"); }

// Saving into folders that do not exist yet, loading, and wildcard searches in a folder tree made
// by the test, against python's own reading of the files and fnmatch.
TEST(TextComponentsRun, TextFilesAndFileSearch) { EXPECT_EQ(Check("files"), "ok files\n"); }

// A program started through the shell gets the arguments python's list2cmdline wrote, one by one.
TEST(TextComponentsRun, ShellExecutePassesArgumentsExactly) { EXPECT_EQ(Check("shell"), "ok shell\n"); }

// String formats made from texts and described again, loaded from their records and saved back.
TEST(TextComponentsRun, StringFormatsFromTextsAndRecords) { EXPECT_EQ(Check("stringformat"), "ok stringformat\n"); }

TEST(TextComponentsRun, GuidsAreFreshVersion4AndSaved) { EXPECT_EQ(Check("guid"), "ok guid\n"); }

}  // namespace
