// The signal analyser through `wirebench run`, its values against the float32 recurrence python
// computes from the analysed code (tests/tools/check_signal_analyser.py). One test per case.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

class SignalAnalyserRun : public testing::TestWithParam<const char*> {};

TEST_P(SignalAnalyserRun, PrintedValuesMatchPython) {
  wb::test::TempFolder work;
  const std::string name = GetParam();
  const auto r = wb::test::RunCheckScript("check_signal_analyser.py", work.Path(), name);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok " + name + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalAnalyserRun, testing::Values("values", "oversize", "voices"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
