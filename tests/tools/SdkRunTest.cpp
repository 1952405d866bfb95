// SDK components with module libraries that tests/tools/check_sdk.py compiles from C against the
// module authors' header: the header's layout in both builds, events and values through `run`,
// the opcodes each library receives per process, names that would leave the modules folder, state
// across `module build`, `run` and `module resave`, a placeholder for an absent module, and a
// stream module rendered one block late.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(SdkRun, ModulesCompiledFromCRunThroughTheTool) {
  wb::test::TempFolder work;
  const std::string root = std::string(WB_TEST_DATA_DIR) + "/../..";
  const auto r = wb::test::RunCheckScript("check_sdk.py", work.Path(), root);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok layout\nok events\nok state\nok stream\n");
}

}  // namespace
