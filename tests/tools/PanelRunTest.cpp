// The front panel through `wirebench run --panel`, checked by tests/tools/check_panel_run.py
// against a numpy model of the view chain's placement, scale, section, clip and rotation, with a
// mouse move in the picture's pixels reaching a component below the panel; and a module's panel
// showing through its parent module's panel in the schematic window of `wirebench edit`, a Ruby
// view below it (tests/tools/check_edit_nested_panel.py).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kPanelRunTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const char* const kPanelRunCheck = "check_panel_run.py";

TEST(PanelRun, ThePictureFollowsTheChainsRulesAndTheMouseReachesIt) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder(kPanelRunCheck), "ok panel\n");
}

// A mouse area with a button, an accumulating drag and the wheel behind it, given clicks on and
// off its edges, drags and the wheel, a file drop area given drops, and a key-down component
// given keys (tests/tools/check_panel_input.py), in one run.
TEST(PanelRun, AMouseAreaPassesClicksDragsAndTheWheelByItsRules) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_panel_input.py"), "ok panel input\n");
}

// A drag step and the same press, moves and release move a Ruby fader alike, the script's capture
// of the press in place before the moves (tests/tools/check_panel_gestures.py), in one run.
TEST(PanelRun, ADragAndTheSamePressMovesAndReleaseGiveTheSame) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_panel_gestures.py"), "ok panel gestures\n");
}

// A text field typed into, closed by Return and by Escape, a drop list picked from and dismissed,
// and a message box, a file dialog and a colour dialog answered with --answer
// (tests/tools/check_panel_controls.py), in one run.
TEST(PanelRun, TextFieldsDropListsAndDialogsTakeTypingPicksAndAnswers) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_panel_controls.py"), "ok panel controls\n");
}

// A drop list's menu and a script's createDropList menu shown with no answer queued stay open
// and take the following key and pointer steps: picked through a sub-menu by keys, dismissed by a
// press beside it, by Escape and by the end of the steps (tests/tools/check_run_menus.py).
TEST(PanelRun, MenusShownWithoutAnAnswerTakeTheFollowingSteps) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_run_menus.py"), "ok run menus\n");
}

// A release while a script holds the mouse: the end of its press, then the release to the
// element under the pointer, in `run` and in the schematic window of `edit`
// (tests/tools/check_release_capture.py).
TEST(PanelRun, AReleaseEndsTheCapturedPressThenReleasesUnderThePointer) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_release_capture.py"), "ok release run\nok release edit\n");
}

// Scripts in a view window of 320 x 160 that hold the mouse, from real X11 input under openbox:
// one that captures hears its captured moves and its release over another element, and after a
// drop list opened by one that captured, the first click on another element reaches it; the
// same drop list on a front panel in the schematic window (tests/tools/check_view_capture_x11.py).
TEST(PanelRun, X11ViewWindowScriptsHoldTheMouseAndTheirDropListsGiveItBack) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_view_capture_x11.py"), "ok view capture\nok panel capture\n");
}

// The pop-up list selector: opened over its field with the selected row over it, scrolled by
// the pointer held below and above, picked by the release, and released beside it without a pick
// (tests/tools/check_popup_list.py), in one run.
TEST(PanelRun, PopupListOpensScrollsAndPicks) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_popup_list.py"), "ok popup list\n");
}

TEST(PanelRun, ANestedPanelShowsThroughItsParentsPanelInTheEditor) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_nested_panel.py"), "ok nested panel\n");
}

TEST(PanelRun, AModuleWithoutAFrontPanelOrABadSizeIsRefused) {
  wb::test::TempFolder work;
  const std::string json = work.Path() + "/plain.json";
  ASSERT_EQ(wb::test::RunShell("printf '%s' '{\"type\": 1, \"components\": []}' > " + json).status, 0);
  struct Case {
    std::string options;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"--panel " + work.Path() + "/p.png", 1, "the top module has no front panel"},
      {"--panel-size 0x3", 2, "--panel-size takes WxH"},
      {"--step click:1", 2, "click: takes X,Y"},
      {"--step drop:1,2 --step key:Nokey", 2, "drop: takes X,Y,PATH"},
      {"--step key:Ctrl+Nokey", 2, "unknown key Nokey"},
  };
  for (const Case& c : cases) {
    const auto r = wb::test::RunShell(kPanelRunTool + " run " + json + " " + c.options + " 2>&1");
    EXPECT_EQ(r.status, c.status) << c.options;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.options << ": " << r.out;
  }
}

}  // namespace
