// `wirebench edit` under an Xvfb of the test's own (tests/tools/check_edit_window.py): the window
// on the X display, the headless window and `draw module` paint the same pixels; the grid is
// what python computes from the printed zoom and scroll; and the window stays open until closed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/RunShell.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kEditCommandTool = std::string(WB_BINARY_DIR) + "/bin/wirebench";
const char* const kEditCommandCheck = "check_edit_window.py";
const std::string kEditCommandFixtures = std::string(WB_TEST_DATA_DIR) + "/fixtures";

TEST(EditCommand, WindowPaintsWhatDrawModuleDraws) {
  wb::test::TempFolder work;
  const auto r =
      wb::test::RunCheckScript(kEditCommandCheck, work.Path(), kEditCommandFixtures + " same-pixels grid selection scrolled stays-open");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok same-pixels\nok grid\nok selection\nok scrolled\nok stays-open\n");
}

// Delete, Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z in the headless window, checked on the module blobs saved
// between the steps (tests/tools/check_edit_undo.py: one build, one edit, one batch of dumps).
TEST(EditCommand, KeysUndoAndRedoToTheSavedBytes) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_undo.py"), "ok undo\n");
}

// Links dragged in the headless window follow the link rule (Mono to Float and poly end points of
// both kinds refused, Shift forcing), and a link drawn in a module appears in its synchronised
// copy and undoes in both; Make Module from the action bar places the clone, its ports and links
// as python's model of the rules does, and undoes to the saved bytes
// (tests/tools/check_edit_link_rules.py: one batch).
TEST(EditCommand, DraggedLinksFollowTheRuleAndTheSynchronisedCopy) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_link_rules.py"), "ok link rules\nok make module\n");
}

// The shortest steps of what the editor's monkey test found, each undone to what the file held
// with no sanitizer report, and files opened and saved with no edit kept as they were
// (tests/tools/check_edit_undo_faults.py: one batch for each half of its checks).
TEST(EditCommand, MonkeyFindingsUndoToTheFileFirstHalf) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_undo_faults.py", "1/2"), "ok undo faults\n");
}

TEST(EditCommand, MonkeyFindingsUndoToTheFileSecondHalf) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_undo_faults.py", "2/2"), "ok undo faults\n");
}

// A drag on the colour component's alpha slider is one undo step: the saved colour record after
// the drag, after Ctrl+Z and after Ctrl+Y (tests/tools/check_edit_alpha_undo.py: one batch).
TEST(EditCommand, AlphaDragIsOneUndoStep) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_alpha_undo.py"), "ok alpha undo\n");
}

// Wheel zoom about the pointer and its limits, Ctrl+wheel scrolling, middle and Alt panning in the
// headless window, checked on the saved zoom and scroll and on the grid of the last picture, the
// selection a left press makes, and pointer steps that reach the view alike bare and among the
// panels, with and without --fit (tests/tools/check_edit_pointer.py: one batch).
TEST(EditCommand, WheelZoomsScrollsAndButtonsPan) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_pointer.py"), "ok pointer\n");
}

// Moving the selection (in whole units, stopped at the window and the schematic's edge), rubber
// bands both ways and with Shift, new, lifted, dropped and moved links, link clicks and bend
// points, and a double-click into a module and out, each undone to the very bytes it started from
// (tests/tools/check_edit_gestures.py: one edit run for the table).
TEST(EditCommand, LeftButtonGesturesEditAndUndo) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_gestures.py"), "ok gestures\n");
}

// The gestures inside a module's front panel unlocked for editing: items moved in whole units,
// eighths with Ctrl and onto the grid with Shift, a corner dragged past the opposite one, an
// alignment handle, the panel's edges, bands both ways and with Shift, the arrow keys, the unit
// label, and a double-click into a sub-panel and out (tests/tools/check_edit_panel_gestures.py:
// one edit run for the table).
TEST(EditCommand, FrontPanelGesturesEditAndUndo) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_panel_gestures.py"), "ok panel gestures\n");
}

// Controls linked to a front panel's view: one that would lie on a placed control goes beside the
// last, one that lies on none keeps its place, the panel grows to hold them, and undo and redo
// give back and take again places and size (tests/tools/check_edit_panel_placement.py: one edit
// run for the table).
TEST(EditCommand, ControlsLinkedToAPanelGoBesideTheLast) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_panel_placement.py"), "ok panel placement\n");
}

// Real X11 input (xdotool on an Xvfb of the check's own) drags, double-clicks into a module and
// out, deletes and zooms by the wheel button to the bytes and pixels of the headless window fed
// the same steps (tests/tools/check_edit_x11.py).
TEST(EditCommand, X11InputEditsAsTheHeadlessSteps) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_x11.py"), "ok x11\n");
}

// Real X11 keys (XTEST on an Xvfb of the check's own): the PC keyboard's notes lie on the same
// keys under the us, fr and de layouts, and a held Ctrl that the server repeats gives one
// key-down (tests/tools/check_keyboard_x11.py).
TEST(EditCommand, X11KeysPlayByPlaceAndHeldModifiersDoNotRepeat) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_keyboard_x11.py"), "ok keyboard x11\n");
}

// On an openbox desktop (tests/tools/check_edit_x11.py root-view): a new file's top module,
// shown in Root by a double-click on an empty spot, has its input pin and its action bar's
// Delete button inside the view.
TEST(EditCommand, X11NewTopModuleShowsWholeInRoot) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_x11.py", "root-view"));
}

// On an openbox desktop (tests/tools/check_edit_x11.py json-save): Ctrl+S after a move keeps a
// JSON file JSON, which builds to the module the headless window saves after the same move.
TEST(EditCommand, X11CtrlSKeepsAJsonFileJson) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_x11.py", "json-save"));
}

// On an openbox desktop (tests/tools/check_edit_x11.py cut-short): a right click while the left
// button holds a rubber band opens no menu; the left release ends the band, and Ctrl+Z then undoes
// the move before it.
TEST(EditCommand, X11RightClickDuringABandLeavesUndoWorking) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_x11.py", "cut-short"));
}

// On an openbox desktop (tests/tools/check_edit_x11.py resize): the main window, named for the
// desktop (WM_CLASS, _NET_WM_PID), lays its panels out again at each new size, larger and
// smaller, and the window manager keeps it at least as large as its smallest layout.
TEST(EditCommand, X11WindowLaysItsPanelsOutAtEachSize) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_x11.py", "resize"));
}

// On an openbox desktop (tests/tools/check_edit_x11.py desktop): the main window maximised and
// restored from its title bar, covered by another program's window and raised, minimised and
// restored, is laid out and painted for its size each time and keeps its title; a drag and
// Ctrl+Z then still edit and undo.
TEST(EditCommand, X11WindowComesBackWholeFromWhatTheWindowManagerDoes) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_x11.py", "desktop"));
}

// On an openbox desktop (tests/tools/check_edit_x11.py save-name): the save dialog of a new
// schematic starts in its file-name field, the only field that shows a selection, and a name
// typed at once saves the file under it.
TEST(EditCommand, X11SaveDialogTakesTheTypedName) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_x11.py", "save-name"));
}

// On an openbox desktop (tests/tools/check_edit_x11.py names): a file name that is not ASCII
// titles the main window as it is, in _NET_WM_NAME (UTF-8) and WM_NAME alike.
TEST(EditCommand, X11TitleOfANameThatIsNotAscii) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_x11.py", "names"));
}

// On an openbox desktop (tests/tools/check_edit_x11.py corner): a module stored at Root's corner
// has its input pin and its action bar's Delete button within the view's reach by a pan.
TEST(EditCommand, X11ModuleAtRootsCornerCanBePannedTo) {
  EXPECT_TRUE(wb::test::CasesPass("check_edit_x11.py", "corner"));
}

TEST(EditCommand, RefusesWhatItCannotOpen) {
  wb::test::TempFolder work;
  // A file that is not there opens a new schematic (EditFiles' checks); one that holds neither
  // form of a module is refused in plain words.
  auto r = wb::test::RunShell("printf 'not a module' > " + work.Path() + "/other.bin && " + kEditCommandTool + " edit " +
                              work.Path() + "/other.bin --headless --seconds 0.01");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("not a module file"), std::string::npos) << r.out;
  r = wb::test::RunShell("DISPLAY=:9999 " + kEditCommandTool + " edit " + kEditCommandFixtures + "/small_module.bin --seconds 0.01");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("cannot open the X display"), std::string::npos) << r.out;
  r = wb::test::RunShell(kEditCommandTool + " edit " + kEditCommandFixtures + "/small_module.bin --seconds -1");
  EXPECT_EQ(r.status, 2) << r.out;
  for (const char* step : {"key:Ctrl+Hyper", "wait:-1", "dblclick:3"}) {
    r = wb::test::RunShell(kEditCommandTool + " edit " + kEditCommandFixtures + "/small_module.bin --headless --step " + step);
    EXPECT_EQ(r.status, 2) << step << ": " << r.out;
  }
}

}  // namespace
