// The connector pop-up in `wirebench edit --headless`: a right press opens it, a type chosen in it
// retypes the connector as one undoable edit, and the picture shows it drawn at the press point
// (tests/tools/check_connector_popup.py, with PIL reading the picture).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ConnectorPopupCommand, RightPressOpensItAndIntRetypesUndoably) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunShell("/usr/bin/python3 " + std::string(WB_TEST_DATA_DIR) + "/check_connector_popup.py " +
                                    std::string(WB_BINARY_DIR) + "/bin/wirebench " + work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok connector popup\n");
}

}  // namespace
