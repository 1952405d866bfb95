// SFZ instruments played polyphonically through `wirebench render --midi`: the SFZ component's
// region arrays feed MIDI to voices (key and velocity zones) and a sampler of stream components
// in the poly section, checked with numpy by tests/tools/check_sfz.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kSfzRenderCheck = "check_sfz.py";

TEST(SfzRender, RegionsByKeyAndVelocityPlayAsVoicesAndEndAfterTheirRelease) {
  EXPECT_TRUE(wb::test::CasesPass(kSfzRenderCheck, "layers"));
}

TEST(SfzRender, LoopsFromTheSamplesSmplChunksPlayOverAndOver) { EXPECT_TRUE(wb::test::CasesPass(kSfzRenderCheck, "loops")); }

TEST(SfzRender, AnInstrumentThatDoesNotLoadPlaysNothing) { EXPECT_TRUE(wb::test::CasesPass(kSfzRenderCheck, "broken")); }

}  // namespace
