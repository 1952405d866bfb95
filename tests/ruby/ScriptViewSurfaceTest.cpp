// A View on a surface that its caller owns, as the component's own area gets for one drawing
// call: the script draws in grid units at the surface's grid step, inside the area's clip, and
// once the call has ended the surface's clip and transform are back and the view draws nothing,
// however long the script keeps it.
#include <gtest/gtest.h>

#include "components/ruby/ScriptDrawingClasses.h"
#include "platform/gdiplus/Gdiplus.h"
#include "ruby/RubyConversions.h"
#include "ruby/RubyInterpreter.h"
#include "tests/ruby/RubyTestHost.h"

namespace {

// Evaluates with the view as self.
CString EvalOnView(RubyValue view, const char* script) {
  int state = 0;
  RubyValue answer = CRubyInterpreter::EvalStringInObject(view, script, &state);
  return state ? CString("error") : RubyValueToString(answer);
}

TEST(ScriptView, DrawsIntoTheComponentsAreaUntilTheCallEnds) {
  wb::test::StartedRubyHost();  // GDI+ starts with the drawing classes
  Gdiplus::Bitmap target(64, 48, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&target);
  g.Clear(0xFFFFFFFF);
  // The area starts at (16, 8) pixels, 2 x 2 grid units at 16 pixels each.
  g.TranslateTransform(16, 8);
  g.SetClip(Gdiplus::RectF(0, 0, 32, 32));
  CString during, after;
  wb::test::OnRubyThread([&] {
    RubyValue view = wb::NewSurfaceView(&g, 16, Gdiplus::RectF(1, 0.5f, 2, 2));
    during = EvalOnView(view,
        "v = self\n"
        "v.fill(Color.new(0, 0, 255))\n"
        "v.drawRectangle(Color.new(255, 0, 0), [0.5, 0.5, 1, 1])\n"
        "v.translateTransform(1, 1)\n"
        "v.setClip([-9, -9, 99, 99])\n"
        "v.fill(Color.new(0, 255, 0))\n"
        "[v.gridStep, v.rect, v.sizePixels].inspect");
    wb::EndSurfaceView(view);
    after = EvalOnView(view, "fill(Color.new(0, 255, 0))\ndrawRectangle(Color.new(0, 255, 0), [0, 0, 2, 2])\n"
                      "[getClip, getTransform].inspect");
  });
  EXPECT_EQ(during, "[16.0, [0.0, 0.0, 2.0, 2.0], [32.0, 32.0]]");
  EXPECT_EQ(after, "[[1.0, 0.5, 2.0, 2.0], nil]");
  // The surface's own transform is back: one step of 16, 8.
  Gdiplus::Matrix m;
  g.GetTransform(&m);
  float e[6] = {};
  m.GetElements(e);
  EXPECT_FLOAT_EQ(e[4], 16);
  EXPECT_FLOAT_EQ(e[5], 8);
  g.Flush();
  struct Pixel {
    int x, y;
    Gdiplus::ARGB colour;
  };
  // The green fill moved by one grid unit (16 pixels) and stayed inside the area.
  const Pixel pixels[] = {{20, 12, 0xFF0000FF}, {30, 20, 0xFFFF0000}, {40, 30, 0xFF00FF00}, {10, 4, 0xFFFFFFFF},
                          {50, 30, 0xFFFFFFFF}, {60, 44, 0xFFFFFFFF}, {20, 36, 0xFF0000FF}};
  for (const Pixel& p : pixels) {
    Gdiplus::ARGB c = 0;
    target.GetPixel(p.x, p.y, &c);
    EXPECT_EQ(c, p.colour) << p.x << "," << p.y;
  }
}

}  // namespace
