// Polyphony through `wirebench render --midi` (and `run`, for the stream value sampler): JSON
// schematics with MIDI to voices, voices to poly and the poly-to-mono mixers, checked with numpy
// by tests/tools/check_poly.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const kCheck = "check_poly.py";

void Check(const std::string& cases, const std::string& expected) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kCheck, work.Path(), cases);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, expected);
}

TEST(PolyRender, TheTestInstrumentPlaysChords) { Check("instrument", "ok instrument\n"); }
TEST(PolyRender, NoteFrequenciesMatchNumpyWithinAnUlp) { Check("frequencies", "ok frequencies\n"); }
TEST(PolyRender, SumMaximumAndMinimumMixers) { Check("mixers", "ok mixers\n"); }
TEST(PolyRender, TheStreamValueSamplerGivesEveryPlayingLane) { Check("sampler", "ok sampler\n"); }
TEST(PolyRender, APolySectionCrossesABusIntoAModule) { Check("bus", "ok bus\n"); }
TEST(PolyRender, VoicesReachTheirMixersThroughRoutingComponents) { Check("routed", "ok routed\n"); }

}  // namespace
