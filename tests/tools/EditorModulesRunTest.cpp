// The property editors' built-in modules on a front panel through `wirebench run` panel steps
// (tests/tools/check_editor_modules_run.py, one batch): a value from the owner updates the
// controls without firing the module's output, a user edit fires it once; with the records of the
// string format and bitmap editors. The colour, font and
// pen editors: their Ruby components' records and saved states (read back by the system's Ruby),
// their fixed module pins, and the same editing pattern (tests/tools/check_editor_modules.py).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

TEST(EditorModulesRun, OwnerValuesShowAndUserEditsFireOnce) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_editor_modules_run.py"),
            "ok pushbutton\nok editcontrol\nok checkbox\nok droplist\nok records\nok stringformat\nok bitmap\n"
            "ok dumps\n");
}

TEST(EditorModulesRun, ColourFontAndPenEditorsKeepTheirRecordsAndFireOncePerEdit) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_editor_modules.py"), "ok editor modules\n");
}

}  // namespace
