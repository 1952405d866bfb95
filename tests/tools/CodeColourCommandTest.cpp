// `wirebench code colour` on DSP, assembler and Ruby texts, checked by python on the CR LF text
// (tests/tools/check_code_colour.py: one batch), and the code editors in `wirebench edit`.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"
#include "tests/support/TempFolder.h"

TEST(CodeColourCommand, ErrorLinesSpansAndLineRanges) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_code_colour.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok dsp\nok asm\nok ruby\n");
}

// A DSP code component edited in place in `wirebench edit --headless`: typing, Escape, the
// change as one undo step (tests/tools/check_code_edit.py: one build, one edit, one batch of dumps).
TEST(CodeEditCommand, TypingEscapeUndoAndRedoOfTheCode) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_code_edit.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok code edit\n");
}

// The same editor from real X11 input under an Xvfb of the check's own, driven by xdotool
// (tests/tools/check_code_edit_x11.py).
TEST(CodeEditCommand, RealKeysTypeIntoTheEditorUnderX11) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript("check_code_edit_x11.py", work.Path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok code edit x11\n");
}
