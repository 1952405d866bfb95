// The generic typed components (and the generic arrays) through `wirebench run`, as tables in tests/tools/check_generic.py:
// every printed value compared with what python computes from the components' rules, each
// schematic run as JSON and again after `module build` saved it (its components' pin types read
// back from the dump).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

// The suite's cases in one run of the check: one python, one wirebench batch.
const wb::test::SharedCheckRun kGenericKindsRunCases("check_generic.py",
                                                     "compare compare-trigger changed changed-record select lswitch length "
                                                     "older-ids edit edit-formats array-store array-fixed array-lists "
                                                     "array-access array-history array-loop array-extremes array-append "
                                                     "array-column maths3 maths2");

TEST(GenericKindsRun, ComparisonsChangesSwitchesLengthsAndValueBoxesMatchPython) {
  EXPECT_TRUE(kGenericKindsRunCases.CasesPass("compare compare-trigger changed changed-record select lswitch length "
                                              "older-ids edit edit-formats"));
}

TEST(GenericKindsRun, ArraysMatchPython) {
  EXPECT_TRUE(kGenericKindsRunCases.CasesPass("array-store array-fixed array-lists array-access array-history "
                                              "array-loop array-extremes array-append array-column"));
}

TEST(GenericKindsRun, MathsMatchNumpy) { EXPECT_TRUE(kGenericKindsRunCases.CasesPass("maths3 maths2")); }

}  // namespace
