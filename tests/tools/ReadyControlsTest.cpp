// The module files the build puts into the install folder's Modules folder (the ready front-panel
// controls and the picture module): their headers, their rows in the toolbox, and every control on
// one front panel given drags, clicks and values through `wirebench run --panel`, its outputs
// against a numpy model of each control (tests/tools/check_ready_controls.py), in one run.
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ReadyControls, EachControlFollowsItsModelOnAFrontPanel) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_ready_controls.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok ready controls\n");
}

}  // namespace
