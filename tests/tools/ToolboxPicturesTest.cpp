// The toolbox list's row pictures stay inside their rows, read from `wirebench edit --headless
// --panels` screenshots of searches (tests/tools/check_toolbox_pictures.py: one case per search).
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"

namespace {

TEST(ToolboxPictures, EachRowsPictureStaysInsideItsRow) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_toolbox_pictures.py"), "ok dsp\nok knob\nok code\nok text\n");
}

}  // namespace
