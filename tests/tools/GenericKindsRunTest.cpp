// The generic typed components (and the generic arrays) through `wirebench run`, as tables in tests/tools/check_generic.py:
// every printed value compared with what python computes from the components' rules, each
// schematic run as JSON and again after `module build` saved it (its components' pin types read
// back from the dump).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const kCheck = "check_generic.py";

TEST(GenericKindsRun, ComparisonsChangesSwitchesLengthsAndValueBoxesMatchPython) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(
      kCheck, work.Path(),
      "compare compare-trigger changed changed-record select lswitch length older-ids edit edit-formats");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "ok compare\nok compare-trigger\nok changed\nok changed-record\nok select\nok lswitch\nok length\n"
            "ok older-ids\nok edit\nok edit-formats\n");
}

TEST(GenericKindsRun, ArraysMatchPython) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kCheck, work.Path(),
                                          "array-store array-fixed array-lists array-access array-history array-loop "
                                          "array-extremes array-append array-column");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "ok array-store\nok array-fixed\nok array-lists\nok array-access\nok array-history\nok array-loop\n"
            "ok array-extremes\nok array-append\nok array-column\n");
}

TEST(GenericKindsRun, MathsMatchNumpy) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kCheck, work.Path(), "maths3 maths2");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok maths3\nok maths2\n");
}

}  // namespace
