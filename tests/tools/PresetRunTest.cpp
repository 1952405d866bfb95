// `wirebench run` on schematics of a preset manager with a float, a boolean and a string preset
// parameter, written as JSON by tests/tools/check_presets_run.py: every printed value (the live
// values, the current program, its name and the list of names) compared with what a small model
// of programs in python computes on its own, through program switches, edits, the lock, names
// and changes of the program count; and the storage components: the table and the preset file
// written compared with ones python builds from the layout, and read back (damaged ones change
// nothing), and the list of components in preset and host order.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(PresetRun, PrintedValuesFollowTheProgramsModel) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_presets_run.py", work.Path(), "programs counts tables files order");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok programs\nok counts\nok tables\nok files\nok order\n");
}

}  // namespace
