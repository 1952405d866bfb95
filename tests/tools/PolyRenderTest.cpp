// Polyphony through `wirebench render --midi` (and `run`, for the stream value sampler): JSON
// schematics with MIDI to voices, voices to poly and the poly-to-mono mixers, checked with numpy
// by tests/tools/check_poly.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kPolyRenderCheck = "check_poly.py";

TEST(PolyRender, TheTestInstrumentPlaysChords) { EXPECT_TRUE(wb::test::CasesPass(kPolyRenderCheck, "instrument")); }

TEST(PolyRender, NoteFrequenciesMatchNumpyWithinAnUlp) { EXPECT_TRUE(wb::test::CasesPass(kPolyRenderCheck, "frequencies")); }

TEST(PolyRender, SumMaximumAndMinimumMixers) { EXPECT_TRUE(wb::test::CasesPass(kPolyRenderCheck, "mixers")); }

TEST(PolyRender, TheStreamValueSamplerGivesEveryPlayingLane) { EXPECT_TRUE(wb::test::CasesPass(kPolyRenderCheck, "sampler")); }

TEST(PolyRender, APolySectionCrossesABusIntoAModule) { EXPECT_TRUE(wb::test::CasesPass(kPolyRenderCheck, "bus")); }

TEST(PolyRender, VoicesReachTheirMixersThroughRoutingComponents) { EXPECT_TRUE(wb::test::CasesPass(kPolyRenderCheck, "routed")); }

}  // namespace
