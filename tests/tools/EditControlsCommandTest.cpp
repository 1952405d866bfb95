// The editor's controls in `wirebench edit --headless`: the connector pop-up that a right press
// opens (tests/tools/check_connector_popup.py, with PIL reading the picture) and the rename edit's
// keys (tests/tools/check_edit_rename_keys.py), and both on an X display.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

TEST(EditControlsCommand, RightPressOpensItAndIntRetypesUndoably) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_connector_popup.py"), "ok connector popup\n");
}

// Typing, Ctrl+Backspace, Shift+Home, Ctrl+C, Tab and Ctrl+V in the rename edit.
TEST(EditControlsCommand, RenameEditKeysTypeCopyAndPaste) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_rename_keys.py"), "ok rename keys\n");
}

// Typing an expression into a value box, Escape, Tab to the next box and Ctrl+Z
// (tests/tools/check_edit_value_boxes.py).
TEST(EditControlsCommand, ValueBoxesAreTypedIntoTabbedAndUndone) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_value_boxes.py"), "ok value boxes\n");
}

// A value box made a property shows the edit field on its module's property panel, after a load
// and on the user's path (Enable Property, the panel shown, typed into or its check box clicked,
// undone) (tests/tools/check_edit_properties.py).
TEST(EditControlsCommand, PropertyPanelsShowTheirEditors) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_properties.py"), "ok reload\nok text\nok boolean\n");
}

// The message box, file, folder and colour dialogs opened by trigger buttons in the schematic
// and answered in order, one cancelled (tests/tools/check_edit_dialogs.py).
TEST(EditControlsCommand, DialogsTakeTheAnswersInOrder) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_edit_dialogs.py"), "ok edit dialogs\n");
}

// On an X display of the check's own (Xvfb, xdotool, xclip): paste from and copy to another
// program, the pop-up at the right press with its tooltip after the delay, Int chosen in it, and
// the pop-up closed by the keyboard going elsewhere and by Escape alone
// (tests/tools/check_controls_x11.py).
TEST(EditControlsCommand, OnAnXDisplay) {
  EXPECT_TRUE(wb::test::CasesPass("check_controls_x11.py", "paste copy popup int focusout escape"));
}

// On the same X display with openbox: Alt+Tab to another program's window, and Alt+F4 answered
// Cancel, leave no Alt held (a drag after them moves a component), and the close question, a
// dialog window, answers No to Tab and Space (tests/tools/check_controls_x11.py).
TEST(EditControlsCommand, DesktopKeysOnAnXDisplay) {
  EXPECT_TRUE(wb::test::CasesPass("check_controls_x11.py", "alttab altf4 prompt"));
}

// On the same X display with openbox: the schematic's tooltip goes when another program's window
// comes up over it under the resting pointer (tests/tools/check_controls_x11.py tipcovered).
TEST(EditControlsCommand, ATooltipGoesWhenAWindowCoversItsOwn) {
  EXPECT_TRUE(wb::test::CasesPass("check_controls_x11.py", "tipcovered"));
}

// The message box, file and folder dialogs as windows on an X display of the check's own, clicked
// and typed into with xdotool (tests/tools/check_dialogs_x11.py).
TEST(EditControlsCommand, DialogWindowsOnAnXDisplay) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_dialogs_x11.py"), "ok dialogs x11\n");
}

}  // namespace
