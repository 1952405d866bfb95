// Ruby components through `wirebench run`, as a table in tests/tools/check_ruby_run.py: values of
// each type into a script and back out, the order of the triggers a script sends, MIDI out and in
// (bytes made by mido), a runaway script stopped by its time-out while the host goes on, one
// stopped by the queue's limit of events per pass, a syntax error reported with its line, the
// script state of a record through `module build` and `run`, the stream bridges between Mono
// streams and a script's Frames, and fonts, paint tools, string formats and bitmaps between scripts; and the
// script classes that need no window, through `wirebench ruby eval`.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CheckScript.h"

namespace {

const char* const kRubyRunCommandCheck = "check_ruby_run.py";
const char* const kClasses = "check_ruby_classes.py";
const char* const kDrawing = "check_ruby_drawing.py";

TEST(RubyRunCommand, ScriptsMatchPython) {
  EXPECT_TRUE(wb::test::CasesPass(kRubyRunCommandCheck, "values order midi timeout storm syntax state bridges tools"));
}

// The script classes Color (words written out by hand), Midi (bytes made by mido), Frame (sines
// through numpy's float32, marshal texts), PlaybackInfo (the transport outside a host), Registry,
// DropListItems, LineFormat, the pens, brushes, fonts and string formats, GraphicsPath and Bitmap, through
// `wirebench ruby eval`.
TEST(RubyRunCommand, ScriptClassesMatchPython) {
  EXPECT_TRUE(wb::test::CasesPass(kClasses, "color midi frame playback registry droplist paint bitmap path "
                                            "lineformat"));
}

// Shapes, curves, bitmaps, text and brushes that a script draws into a Bitmap through View, with
// transforms and clips, saved as PNG, against the same drawing by PIL; pixels set, read and
// written through a lock.
TEST(RubyRunCommand, DrawingIntoBitmapsMatchesPil) {
  EXPECT_TRUE(wb::test::CasesPass(kDrawing, "shapes pixels curves images state text brushes"));
}

}  // namespace
