// `wirebench toolbox list`, `toolbox add` and the toolbox's keys in `wirebench edit --headless` on
// module and tag files python writes, and its search field's keys from steps and from xdotool on an
// X display (tests/tools/check_toolbox.py: one batch for the table).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ToolboxCommand, ListsAddsAndInsertsFromPythonWrittenFolders) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_toolbox.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok kinds\nok search\nok tag\nok add\nok keys\nok shortcuts\nok sdk\nok panels\nok drag\nok input\nok xvfb\nok search box\n");
}

}  // namespace
