// `wirebench edit` as the application's main window: the zoom a schematic's zoom component sets
// becomes the view's (tests/tools/check_edit_main_window.py: one headless run).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(EditMainWindow, TheZoomComponentSetsTheViewsZoom) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_edit_main_window.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok main window\n");
}

}  // namespace
