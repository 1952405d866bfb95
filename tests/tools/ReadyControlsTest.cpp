// The module files the build puts into the install folder's Modules folder (the ready front-panel
// controls and the picture module): their headers, their rows in the toolbox, and every control on
// one front panel given drags, clicks and values through `wirebench run --panel`, its outputs
// against a numpy model of each control (tests/tools/check_ready_controls.py), in one run.
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"

namespace {

TEST(ReadyControls, EachControlFollowsItsModelOnAFrontPanel) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_ready_controls.py"), "ok ready controls\n");
}

}  // namespace
