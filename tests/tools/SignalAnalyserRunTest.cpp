// The signal analyser through `wirebench run`, its values against the float32 recurrence python
// computes from the analysed code (tests/tools/check_signal_analyser.py). One test per case.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

class SignalAnalyserRun : public testing::TestWithParam<const char*> {};

TEST_P(SignalAnalyserRun, PrintedValuesMatchPython) {
  EXPECT_TRUE(wb::test::CasesPass("check_signal_analyser.py", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalAnalyserRun, testing::Values("values", "oversize", "voices"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
