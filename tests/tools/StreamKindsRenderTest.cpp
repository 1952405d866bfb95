// The built-in stream kinds rendered by `wirebench render` from JSON schematics and compared
// sample for sample with numpy and scipy models by tests/tools/check_stream_kinds.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

// The suite's cases in one run of the check: one python, one wirebench batch.
const wb::test::SharedCheckRun kStreamKindsRenderCases("check_stream_kinds.py",
                                        "oscillators ramp biquad maths lanes generators smoothers delays midi-transport arrays-positions capture");

TEST(StreamKindsRender, OscillatorsAndRamp) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("oscillators ramp")); }

TEST(StreamKindsRender, BiquadAndCoefficients) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("biquad")); }

TEST(StreamKindsRender, MathsCompareAndRounding) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("maths")); }

TEST(StreamKindsRender, SelectTrigonometryPackingAndPrecision) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("lanes")); }

TEST(StreamKindsRender, PitchToFrequencyImpulseAndCounters) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("generators")); }

TEST(StreamKindsRender, Smoothers) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("smoothers")); }

TEST(StreamKindsRender, DelaysAndFeedback) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("delays")); }

TEST(StreamKindsRender, MidiValuesAndTransport) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("midi-transport")); }

TEST(StreamKindsRender, ArraysPositionsAndEnvelope) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("arrays-positions")); }

TEST(StreamKindsRender, StreamsToArraysAndSamplePositions) { EXPECT_TRUE(kStreamKindsRenderCases.CasesPass("capture")); }

}  // namespace
