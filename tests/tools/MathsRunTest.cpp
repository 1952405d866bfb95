// The maths and float-array kinds through `wirebench run`, every printed value against what
// python computes on its own (tests/tools/check_maths.py: python's math module for the math
// evaluator's random expressions, numpy.fft, numpy and scipy.signal.freqz for the arrays, the
// note-naming rule, the goal report's format).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(MathsRun, PrintedValuesMatchPython) {
  wb::test::TempFolder work;
  const std::string tool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
  const std::string check = std::string(WB_TEST_DATA_DIR) + "/check_maths.py";
  const auto r = wb::test::RunShell("/usr/bin/python3 " + check + " " + tool + " " + work.Path() +
                                    " evaluator spectral normalise resample biquad notenames passthrough goals maths sampler");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "ok evaluator\nok spectral\nok normalise\nok resample\nok biquad\nok notenames\nok passthrough\n"
            "ok goals\nok maths\nok sampler\n");
}

}  // namespace
