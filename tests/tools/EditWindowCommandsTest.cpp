// The schematic window's commands through `wirebench edit`: drops from other programs
// (tests/tools/check_edit_drop.py: one build, one toolbox add, one edit, one dump) and picture
// clippings and hints (tests/tools/check_edit_clippings.py: one build, three edits), Tab through
// synchronised copies (tests/tools/check_edit_follow_sync.py), and the
// program export of the action bar (tests/tools/check_edit_export.py: one build, two edits, one
// dump).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

TEST(EditWindowCommands, DropsInsertModuleFilesAsOneEditEach) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_drop.py"), "ok drops\n");
}

TEST(EditWindowCommands, ClippingsAreTheRegionsPixelsInATransparentMarginAndHintsFollowThePointer) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_clippings.py"), "ok clippings\nok hints\n");
}

// Tab follows a synchronised module through its copies, found from the engine's root module, and
// a dropped module's group gets an id no module carries (tests/tools/check_edit_follow_sync.py).
TEST(EditWindowCommands, TabFollowsASyncGroupThroughItsCopiesAndNewGroupsGetFreeIds) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_follow_sync.py"), "ok follow sync\nok fresh sync ids\n");
}

TEST(EditWindowCommands, CreateStandaloneExportsTheSelectedModule) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_export.py"), "ok export\n");
}

}  // namespace
