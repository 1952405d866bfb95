// `wirebench edit` as the application's main window: the zoom a schematic's zoom component sets
// becomes the view's (tests/tools/check_edit_main_window.py: one headless run).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(EditMainWindow, TheZoomComponentSetsTheViewsZoom) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/check_edit_main_window.py " +
                                    std::string(WB_BINARY_DIR) + "/bin/wirebench " + work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok main window\n");
}

}  // namespace
