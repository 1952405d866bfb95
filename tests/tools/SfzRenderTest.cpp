// SFZ instruments played polyphonically through `wirebench render --midi`: the SFZ component's
// region arrays feed MIDI to voices (key and velocity zones) and a sampler of stream components
// in the poly section, checked with numpy by tests/tools/check_sfz.py.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

const char* const kCheck = "check_sfz.py";

void Check(const std::string& cases, const std::string& expected) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kCheck, work.Path(), cases);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, expected);
}

TEST(SfzRender, RegionsByKeyAndVelocityPlayAsVoicesAndEndAfterTheirRelease) { Check("layers", "ok layers\n"); }
TEST(SfzRender, LoopsFromTheSamplesSmplChunksPlayOverAndOver) { Check("loops", "ok loops\n"); }
TEST(SfzRender, AnInstrumentThatDoesNotLoadPlaysNothing) { Check("broken", "ok broken\n"); }

}  // namespace
