// `wirebench toolbox list`, `toolbox add` and the toolbox's keys in `wirebench edit --headless` on
// module and tag files python writes, and its search field's keys from steps and from xdotool on an
// X display (tests/tools/check_toolbox.py: one batch for the table).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

TEST(ToolboxCommand, ListsAddsAndInsertsFromPythonWrittenFolders) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_toolbox.py"),
            "ok kinds\nok search\nok tag\nok add\nok keys\nok shortcuts\nok sdk\nok panels\nok drag\nok input\n"
            "ok xvfb\nok search box\n");
}

}  // namespace
