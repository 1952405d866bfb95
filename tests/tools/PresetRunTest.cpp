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

namespace {

TEST(PresetRun, PrintedValuesFollowTheProgramsModel) {
  EXPECT_TRUE(wb::test::CasesPass("check_presets_run.py", "programs counts tables files order"));
}

}  // namespace
