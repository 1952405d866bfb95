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
#include "tests/support/TempFolder.h"

namespace {

const char* const kCheck = "check_ruby_run.py";
const char* const kClasses = "check_ruby_classes.py";
const char* const kDrawing = "check_ruby_drawing.py";

TEST(RubyRunCommand, ScriptsMatchPython) {
  wb::test::TempFolder work;
  const auto r =
      wb::test::RunCheckScript(kCheck, work.Path(), "values order midi timeout storm syntax state bridges tools");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok values\nok order\nok midi\nok timeout\nok storm\nok syntax\nok state\nok bridges\nok tools\n");
}

// The script classes Color (words written out by hand), Midi (bytes made by mido), Frame (sines
// through numpy's float32, marshal texts), PlaybackInfo (the transport outside a host), Registry,
// DropListItems, LineFormat, the pens, brushes, fonts and string formats, GraphicsPath and Bitmap, through
// `wirebench ruby eval`.
TEST(RubyRunCommand, ScriptClassesMatchPython) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kClasses, work.Path(),
                                          "color midi frame playback registry droplist paint bitmap path lineformat");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok color\nok midi\nok frame\nok playback\nok registry\nok droplist\nok paint\nok bitmap\nok path\n"
                   "ok lineformat\n");
}

// Shapes, curves, bitmaps, text and brushes that a script draws into a Bitmap through View, with
// transforms and clips, saved as PNG, against the same drawing by PIL; pixels set, read and
// written through a lock.
TEST(RubyRunCommand, DrawingIntoBitmapsMatchesPil) {
  wb::test::TempFolder work;
  const auto r = wb::test::RunCheckScript(kDrawing, work.Path(), "shapes pixels curves images state text brushes");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ok shapes\nok pixels\nok curves\nok images\nok state\nok text\nok brushes\n");
}

}  // namespace
