// `wirebench code colour` on DSP, assembler and Ruby texts, checked by python on the CR LF text
// (tests/tools/check_code_colour.py: one batch), and the code editors in `wirebench edit`.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

TEST(CodeColourCommand, ErrorLinesSpansAndLineRanges) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_code_colour.py"), "ok dsp\nok asm\nok ruby\n");
}

// A DSP code component edited in place in `wirebench edit --headless`: typing, Escape, the
// change as one undo step (tests/tools/check_code_edit.py: one build, one edit, one batch of dumps).
TEST(CodeEditCommand, TypingEscapeUndoAndRedoOfTheCode) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_code_edit.py"), "ok code edit\n");
}

// The same editor from real X11 input under an Xvfb of the check's own, driven by xdotool
// (tests/tools/check_code_edit_x11.py).
TEST(CodeEditCommand, RealKeysTypeIntoTheEditorUnderX11) {
  EXPECT_EQ(wb::test::CheckOutputInNewFolder("check_code_edit_x11.py"), "ok code edit x11\n");
}
