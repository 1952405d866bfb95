// The action bar that `wirebench edit --select` shows under the selected item, against the bar's
// outline python draws with PIL from the printed rectangle and zoom (tests/tools/check_action_bar.py):
// under an item wider than its bar, and under a module narrower than its bar.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ActionBarPicture, TheBarFillsTheOutlinePythonDraws) {
  const std::string fixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures";
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_action_bar.py", work.Path(), fixtures);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok small_module.bin item 0\nok small_module.bin item 1\n");
}

}  // namespace
