// The schematic window's links and overlays through `wirebench edit`: the value readouts of a
// hovered connector and link, where they stand and when they show (tests/tools/check_edit_readouts.py:
// one build and eight headless edits in one batch process, with the rubber bands and the label
// mark), and the link menu's commands and the
// link clicks (tests/tools/check_edit_link_commands.py: one build, 13 edits and dumps in one
// batch process); and what the command as the main window hears (tests/tools/check_edit_notices.py:
// one build and two headless edits); and the pointer's shapes on an X display
// (tests/tools/check_edit_cursors_x11.py: one Xvfb, one program).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

TEST(EditReadouts, ReadoutsStandBesideTheHoveredConnectorOrLinkAfterARest) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_readouts.py"), "ok readouts\n");
}

TEST(EditReadouts, LinkMenuCommandsAndClicksAreOneEditEach) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_link_commands.py"), "ok link commands\n");
}

TEST(EditNotices, TheMainWindowHearsStatusLinesTitleAndFocusMode) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_notices.py"), "ok notices\n");
}

TEST(EditCursors, TheChosenCursorShowsAsTheCursorFontsGlyphOnX11) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_cursors_x11.py"), "ok cursors\n");
}

}  // namespace
