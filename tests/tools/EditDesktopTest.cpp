// What a user of `wirebench edit` sees of the title and the status lines: Delete with nothing
// selected is no edit, a ready control turned in the view marks the file modified, a second Save
// As keeps the title relative, the status lines follow a key under a resting pointer, and the
// navigator's thumbnails follow Undo and Redo
// (tests/tools/check_edit_desktop.py: one run of one batch for the suite's cases).
#include <gtest/gtest.h>

#include "tests/support/CheckScript.h"

namespace {

const wb::test::SharedCheckRun kDesktop("check_edit_desktop.py", "delete-nothing switch slider save-as-twice status undo-strips");

TEST(EditDesktop, DeleteWithNothingSelectedIsNoEdit) { EXPECT_TRUE(kDesktop.CasesPass("delete-nothing")); }

TEST(EditDesktop, AReadyControlTurnedInTheViewMarksTheFileModified) {
  EXPECT_TRUE(kDesktop.CasesPass("switch slider"));
}

TEST(EditDesktop, ASecondSaveAsKeepsTheTitleRelative) { EXPECT_TRUE(kDesktop.CasesPass("save-as-twice")); }

TEST(EditDesktop, StatusLinesFollowAKeyUnderARestingPointer) { EXPECT_TRUE(kDesktop.CasesPass("status")); }

TEST(EditDesktop, TheStripsThumbnailsFollowUndoAndRedo) { EXPECT_TRUE(kDesktop.CasesPass("undo-strips")); }

}  // namespace
