// `wirebench edit` as the application's main window: the zoom a schematic's zoom component sets
// becomes the view's (tests/tools/check_edit_main_window.py: one headless run).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

TEST(EditMainWindow, TheZoomComponentSetsTheViewsZoom) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_main_window.py"), "ok main window\n");
}

}  // namespace
