// The schematic window's commands through `wirebench edit`: drops from other programs
// (tests/tools/check_edit_drop.py: one build, one toolbox add, one edit, one dump) and picture
// clippings and hints (tests/tools/check_edit_clippings.py: one build, three edits), Tab through
// synchronised copies (tests/tools/check_edit_follow_sync.py), and the
// program export of the action bar (tests/tools/check_edit_export.py: one build, two edits, one
// dump).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(EditWindowCommands, DropsInsertModuleFilesAsOneEditEach) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_edit_drop.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok drops\n");
}

TEST(EditWindowCommands, ClippingsAreTheRegionsPixelsInATransparentMarginAndHintsFollowThePointer) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_edit_clippings.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok clippings\nok hints\n");
}

// Tab follows a synchronised module through its copies, found from the engine's root module, and
// a dropped module's group gets an id no module carries (tests/tools/check_edit_follow_sync.py).
TEST(EditWindowCommands, TabFollowsASyncGroupThroughItsCopiesAndNewGroupsGetFreeIds) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_edit_follow_sync.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok follow sync\nok fresh sync ids\n");
}

TEST(EditWindowCommands, CreateStandaloneExportsTheSelectedModule) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_edit_export.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok export\n");
}

}  // namespace
