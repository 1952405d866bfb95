// The built-in stream kinds rendered by `wirebench render` from JSON schematics and compared
// sample for sample with numpy and scipy models by tests/tools/check_stream_kinds.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kStreamKindsRenderCheck = "check_stream_kinds.py";

TEST(StreamKindsRender, OscillatorsAndRamp) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "oscillators ramp")); }

TEST(StreamKindsRender, BiquadAndCoefficients) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "biquad")); }

TEST(StreamKindsRender, MathsCompareAndRounding) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "maths")); }

TEST(StreamKindsRender, SelectTrigonometryPackingAndPrecision) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "lanes")); }

TEST(StreamKindsRender, PitchToFrequencyImpulseAndCounters) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "generators")); }

TEST(StreamKindsRender, Smoothers) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "smoothers")); }

TEST(StreamKindsRender, DelaysAndFeedback) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "delays")); }

TEST(StreamKindsRender, MidiValuesAndTransport) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "midi-transport")); }

TEST(StreamKindsRender, ArraysPositionsAndEnvelope) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "arrays-positions")); }

TEST(StreamKindsRender, StreamsToArraysAndSamplePositions) { EXPECT_TRUE(wb::test::CasesPass(kStreamKindsRenderCheck, "capture")); }

}  // namespace
