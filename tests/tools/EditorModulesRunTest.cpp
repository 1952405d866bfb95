// The colour, font and pen editor modules: their Ruby components' records and saved states (read
// back by the system's Ruby), their fixed module pins, and the editing pattern through
// `wirebench run --panel` (tests/tools/check_editor_modules.py, one wirebench process).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(EditorModulesRun, RecordsStatesAndTheEditingPatternFollowTheRules) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/check_editor_modules.py " +
                                    std::string(WB_BINARY_DIR) + "/bin/wirebench " + work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok editor modules\n");
}

}  // namespace
