// The built-in stream kinds rendered by `wirebench render` from JSON schematics and compared
// sample for sample with numpy and scipy models by tests/tools/check_stream_kinds.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const kCheck = "check_stream_kinds.py";

void Check(const std::string& cases, const std::string& expected) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kCheck, work.Path(), cases);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, expected);
}

TEST(StreamKindsRender, OscillatorsAndRamp) { Check("oscillators ramp", "ok oscillators\nok ramp\n"); }
TEST(StreamKindsRender, BiquadAndCoefficients) { Check("biquad", "ok biquad\n"); }
TEST(StreamKindsRender, MathsCompareAndRounding) { Check("maths", "ok maths\n"); }
TEST(StreamKindsRender, SelectTrigonometryPackingAndPrecision) { Check("lanes", "ok lanes\n"); }
TEST(StreamKindsRender, PitchToFrequencyImpulseAndCounters) { Check("generators", "ok generators\n"); }
TEST(StreamKindsRender, Smoothers) { Check("smoothers", "ok smoothers\n"); }
TEST(StreamKindsRender, DelaysAndFeedback) { Check("delays", "ok delays\n"); }
TEST(StreamKindsRender, MidiValuesAndTransport) { Check("midi-transport", "ok midi-transport\n"); }
TEST(StreamKindsRender, ArraysPositionsAndEnvelope) { Check("arrays-positions", "ok arrays-positions\n"); }
TEST(StreamKindsRender, StreamsToArraysAndSamplePositions) { Check("capture", "ok capture\n"); }

}  // namespace
