// The built-in stream kinds rendered by `wirebench render` from JSON schematics and compared
// sample for sample with numpy and scipy models by tests/tools/check_stream_kinds.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kCheck = "check_stream_kinds.py";

TEST(StreamKindsRender, OscillatorsAndRamp) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "oscillators ramp")); }

TEST(StreamKindsRender, BiquadAndCoefficients) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "biquad")); }

TEST(StreamKindsRender, MathsCompareAndRounding) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "maths")); }

TEST(StreamKindsRender, SelectTrigonometryPackingAndPrecision) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "lanes")); }

TEST(StreamKindsRender, PitchToFrequencyImpulseAndCounters) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "generators")); }

TEST(StreamKindsRender, Smoothers) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "smoothers")); }

TEST(StreamKindsRender, DelaysAndFeedback) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "delays")); }

TEST(StreamKindsRender, MidiValuesAndTransport) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "midi-transport")); }

TEST(StreamKindsRender, ArraysPositionsAndEnvelope) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "arrays-positions")); }

TEST(StreamKindsRender, StreamsToArraysAndSamplePositions) { EXPECT_TRUE(wb::test::CasesPass(kCheck, "capture")); }

}  // namespace
