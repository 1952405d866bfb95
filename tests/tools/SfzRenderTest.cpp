// SFZ instruments played polyphonically through `wirebench render --midi`: the SFZ component's
// region arrays feed MIDI to voices (key and velocity zones) and a sampler of stream components
// in the poly section, checked with numpy by tests/tools/check_sfz.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

// The suite's cases in one run of the check: one python, one wirebench batch.
const wb::test::SharedCheckRun kSfzRenderCases("check_sfz.py", "layers loops broken");

TEST(SfzRender, RegionsByKeyAndVelocityPlayAsVoicesAndEndAfterTheirRelease) {
  EXPECT_TRUE(kSfzRenderCases.CasesPass("layers"));
}

TEST(SfzRender, LoopsFromTheSamplesSmplChunksPlayOverAndOver) { EXPECT_TRUE(kSfzRenderCases.CasesPass("loops")); }

TEST(SfzRender, AnInstrumentThatDoesNotLoadPlaysNothing) { EXPECT_TRUE(kSfzRenderCases.CasesPass("broken")); }

}  // namespace
