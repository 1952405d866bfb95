// Polyphony through `wirebench render --midi` (and `run`, for the stream value sampler): JSON
// schematics with MIDI to voices, voices to poly and the poly-to-mono mixers, checked with numpy
// by tests/tools/check_poly.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

// The suite's cases in one run of the check: one python, one wirebench batch.
const wb::test::SharedCheckRun kPolyRenderCases("check_poly.py",
                                        "instrument frequencies mixers sampler bus routed");

TEST(PolyRender, TheTestInstrumentPlaysChords) { EXPECT_TRUE(kPolyRenderCases.CasesPass("instrument")); }

TEST(PolyRender, NoteFrequenciesMatchNumpyWithinAnUlp) { EXPECT_TRUE(kPolyRenderCases.CasesPass("frequencies")); }

TEST(PolyRender, SumMaximumAndMinimumMixers) { EXPECT_TRUE(kPolyRenderCases.CasesPass("mixers")); }

TEST(PolyRender, TheStreamValueSamplerGivesEveryPlayingLane) { EXPECT_TRUE(kPolyRenderCases.CasesPass("sampler")); }

TEST(PolyRender, APolySectionCrossesABusIntoAModule) { EXPECT_TRUE(kPolyRenderCases.CasesPass("bus")); }

TEST(PolyRender, VoicesReachTheirMixersThroughRoutingComponents) { EXPECT_TRUE(kPolyRenderCases.CasesPass("routed")); }

}  // namespace
