// The maths and float-array kinds through `wirebench run`, every printed value against what
// python computes on its own (tests/tools/check_maths.py: python's math module for the math
// evaluator's random expressions, numpy.fft, numpy and scipy.signal.freqz for the arrays, the
// note-naming rule, the goal report's format, float32 recurrences for streams). One test per
// case of the script, so that they run side by side.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

class MathsRun : public testing::TestWithParam<const char*> {};

TEST_P(MathsRun, PrintedValuesMatchPython) {
  EXPECT_TRUE(wb::test::CasesPass("check_maths.py", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, MathsRun,
                         testing::Values("evaluator", "spectral", "normalise", "resample", "biquad", "notenames",
                                         "passthrough", "goals", "maths", "sampler", "tswitch", "wavetable", "mipmapfft"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
