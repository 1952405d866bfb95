// The drawing helpers: colour conversions against python's colorsys, rounded rectangles and
// arrows, rectangle arithmetic, the offscreen surface and text drawing limits.
#include <gtest/gtest.h>

#include <memory>

#include "look/DrawingHelpers.h"

using namespace Gdiplus;

namespace {

#include "tests/look/fixtures/colour_cases.inc"

// One row of the fixture table, filled by position, so the field order must match the rows. Hue is
// in degrees and may lie outside one turn; the other parts run from 0 to 255.
struct AhsvCase {
  float hue;
  int saturation, value, alpha;
  ARGB expected;
};
struct ArgbCase {
  ARGB colour;
  int hue, saturation, value, alpha;
};

// The largest difference over the four colour bytes, alpha included: 0xFF102030 against 0xFF112530
// gives 5, from the green bytes 0x20 and 0x25. The bytes become int before the subtraction, since
// an unsigned one would wrap instead of going negative.
int ChannelDistance(ARGB a, ARGB b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

std::vector<PointF> PointsOf(const GraphicsPath& path) { return path.GetPoints(); }

}  // namespace

TEST(DrawingHelpers, AhsvToArgbAgreesWithColorsys) {
  const AhsvCase cases[] = {WB_AHSV_TO_ARGB_CASES};
  for (const AhsvCase& c : cases) {
    // colorsys and the float formula may fall on either side of a whole channel value.
    EXPECT_LE(ChannelDistance(AhsvToArgb(c.hue, c.saturation, c.value, c.alpha), c.expected), 1)
        << c.hue << " " << c.saturation << " " << c.value;
  }
  // Pure hues at full saturation and value have to be exact, without the tolerance of one used
  // above.
  EXPECT_EQ(AhsvToArgb(0, 255, 255, 255), 0xFFFF0000u);
  EXPECT_EQ(AhsvToArgb(120, 255, 255, 255), 0xFF00FF00u);
  // A negative hue wraps round the circle: -120 is 240, blue.
  EXPECT_EQ(AhsvToArgb(-120, 255, 255, 255), 0xFF0000FFu);
  // With saturation 0 the hue has no say, even at 360 or past a whole turn.
  for (float hue : {0.0f, 77.0f, 200.0f, 360.0f, 725.0f}) EXPECT_EQ(AhsvToArgb(hue, 0, 255, 255), 0xFFFFFFFFu);
}

TEST(DrawingHelpers, ArgbToAhsvAgreesWithColorsys) {
  const ArgbCase cases[] = {WB_ARGB_TO_AHSV_CASES};
  for (const ArgbCase& c : cases) {
    const CAhsv got = ArgbToAhsv(c.colour);
    // The hue is compared as a plain number, not round the circle: 359 against 0 would count as
    // 359 apart.
    EXPECT_NEAR(got.hue, c.hue, 1) << std::hex << c.colour;
    EXPECT_EQ(got.saturation, c.saturation) << std::hex << c.colour;
    EXPECT_EQ(got.value, c.value) << std::hex << c.colour;
    EXPECT_EQ(got.alpha, c.alpha);
  }
  EXPECT_EQ(ArgbToAhsv(0xFF00FF00), (CAhsv{120, 255, 255, 255}));
  // A grey has no hue of its own, so hue and saturation come out as 0; 0x80 is 128 for both value
  // and alpha.
  EXPECT_EQ(ArgbToAhsv(0x80808080), (CAhsv{0, 0, 128, 128}));
}

TEST(DrawingHelpers, LerpTruncatesEachChannelAndClampsBeyondTheEnds) {
  // Halfway from 0 to 255 is 127.5, cut to 127 (0x7F); rounding would give 0x80.
  EXPECT_EQ(LerpArgb(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF7F7F7Fu);
  EXPECT_EQ(LerpArgb(0xFF000000, 0xFFFFFFFF, 2.0f), 0xFFFFFFFFu);
  EXPECT_EQ(LerpArgb(0x00FF0000, 0xFF0000FF, -1.0f), 0x00FF0000u);
  // Equal ends must come back unchanged, with no channel losing one to truncation at a fraction
  // such as 0.3.
  EXPECT_EQ(LerpArgb(0x10203040, 0x10203040, 0.3f), 0x10203040u);
}

TEST(DrawingHelpers, RoundRectCornerRules) {
  StartupGdiplus();
  const RectF r(0, 0, 40, 20);
  struct Case {
    // A negative size takes over that of the corner before it, in the order of these fields. In
    // the second row the top right inherits 10 and the bottom left inherits 0, so two corners stay
    // round.
    float tl, tr, br, bl;
    int arcs;  // corners drawn round
  } cases[] = {
      {10, -1, -1, -1, 4},  // every corner takes the one before
      {10, -1, 0, -1, 2},   // the bottom two square
      {1, 1, 1, 1, 0},      // sizes of 1 give a plain rectangle
      {50, -1, -1, -1, 4},  // cut to the smaller side
  };
  for (const Case& c : cases) {
    GraphicsPath path;
    AddRoundRectToPath(&path, r, c.tl, c.tr, c.br, c.bl);
    // Rounding cuts into the corners only; the outer size stays that of the rectangle.
    RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_NEAR(bounds.Width, 40, 0.01);
    EXPECT_NEAR(bounds.Height, 20, 0.01);
    // Round corners leave their corner point outside the shape.
    int round = 0;
    // Each probe lies 0.3 inside a corner of the rectangle. An arc of radius 5 centred on (5, 5)
    // leaves (0.3, 0.3) outside, about 6.6 away, while a square corner contains it.
    for (const PointF& corner : {PointF(0.3f, 0.3f), PointF(39.7f, 0.3f), PointF(39.7f, 19.7f), PointF(0.3f, 19.7f)})
      round += path.IsVisible(corner.X, corner.Y) ? 0 : 1;
    EXPECT_EQ(round, c.arcs) << c.tl << " " << c.tr << " " << c.br << " " << c.bl;
  }
  GraphicsPath uniform;
  // An explicit 0 makes the corner square; a negative size here would have inherited the 6.
  AddRoundRectToPath(&uniform, r, 6, 6, 6, 0);
  EXPECT_TRUE(uniform.IsVisible(0.2f, 19.8f));  // bottom-left stays square
}

TEST(DrawingHelpers, ArrowPointsPerDirection) {
  StartupGdiplus();
  GraphicsPath right;
  // Direction 4 points right. Half of the width 20 puts the head's base at x = 10, and 0.4 of the
  // height 10 makes a shaft 4 thick, centred on y = 5 and so from 3 to 7. The points run clockwise
  // on screen from the tail's upper corner, with the tip at index 3.
  AddArrowToPath(&right, RectF(0, 0, 20, 10), 4, 0.5f, 0.4f);
  const std::vector<PointF> want = {{0, 3}, {10, 3}, {10, 0}, {20, 5}, {10, 10}, {10, 7}, {0, 7}};
  const std::vector<PointF> got = PointsOf(right);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, 1e-4);
    EXPECT_NEAR(got[i].Y, want[i].Y, 1e-4);
  }
  GraphicsPath left;
  // Direction 1 is the right arrow turned by half a turn, so both coordinates flip and the point
  // order stays: (0, 3) becomes (20, 7).
  AddArrowToPath(&left, RectF(0, 0, 20, 10), 1, 0.5f, 0.4f);
  const std::vector<PointF> mirrored = PointsOf(left);
  ASSERT_EQ(mirrored.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(mirrored[i].X, 20 - want[i].X, 1e-4);
    EXPECT_NEAR(mirrored[i].Y, 10 - want[i].Y, 1e-4);
  }
  GraphicsPath down;
  AddArrowToPath(&down, RectF(5, 5, 10, 20), 3, 0.5f, 0.4f);
  EXPECT_NEAR(PointsOf(down)[3].X, 10, 1e-4);  // the tip at the bottom middle
  EXPECT_NEAR(PointsOf(down)[3].Y, 25, 1e-4);
}

TEST(DrawingHelpers, RectangleAndPointArithmetic) {
  // An empty rectangle adds nothing to a union; counted as a point at the origin it would stretch
  // the result to (0, 0, 4, 6).
  EXPECT_EQ(UnionRectF(RectF(), RectF(1, 2, 3, 4)), RectF(1, 2, 3, 4));
  EXPECT_EQ(UnionRectF(RectF(1, 2, 3, 4), RectF()), RectF(1, 2, 3, 4));
  EXPECT_EQ(UnionRectF(RectF(0, 0, 1, 1), RectF(5, 5, 1, 1)), RectF(0, 0, 6, 6));
  EXPECT_EQ(UnionRect(CIntRect{0, 0, 0, 0}, CIntRect{1, 2, 3, 4}), (CIntRect{1, 2, 3, 4}));
  EXPECT_EQ(BoundingRectOfPoints({{3, 4}, {1, 8}}), RectF(1, 4, 2, 4));
  EXPECT_EQ(BoundingRectOfPoints({}), RectF());
  // A negative size means the rectangle extends left or up from its position, so the origin moves:
  // 10 - 4 = 6 and 10 - 6 = 4.
  EXPECT_EQ(NormalizeRectF(RectF(10, 10, -4, -6)), RectF(6, 4, 4, 6));
  EXPECT_EQ(NormalizeRect(CIntRect{10, 10, -4, 6}), (CIntRect{6, 10, 4, 6}));
  // Alignment 0 is the near edge, 1 the middle and 2 the far edge, across first and then down: x =
  // 10 + 20 - 4 = 26, y = 10 + (10 - 2) / 2 = 14.
  EXPECT_EQ(AlignRectInRect(RectF(0, 0, 4, 2), RectF(10, 10, 20, 10), 2, 1), RectF(26, 14, 4, 2));
  EXPECT_EQ(AlignRectInRect(RectF(0, 0, 4, 2), RectF(10, 10, 20, 10), 0, 2), RectF(10, 18, 4, 2));
  // The last argument decides whether the position is scaled along with the size.
  EXPECT_EQ(ScaleRectF(RectF(1, 2, 3, 4), 8, false), RectF(1, 2, 24, 32));
  EXPECT_EQ(ScaleRectF(RectF(1, 2, 3, 4), 8, true), RectF(8, 16, 24, 32));
  const std::vector<PointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(PointInPolygon({5, 5}, square));
  EXPECT_FALSE(PointInPolygon({15, 5}, square));
  // Two points enclose no area, even for a point on the line between them.
  EXPECT_FALSE(PointInPolygon({5, 5}, {{0, 0}, {10, 10}}));
}

TEST(DrawingHelpers, OffscreenSurfaceIsMadeOnFirstDrawAndClipped) {
  StartupGdiplus();
  Bitmap target(20, 20, PixelFormat32bppPARGB);
  Graphics g(&target);
  g.Clear(0xFFFFFFFF);
  COffscreenBitmap surface;
  surface.SetSize(10, 10);
  // False tells the caller that the surface has just been made and has no content yet; a later
  // call returns true and copies it.
  EXPECT_FALSE(surface.DrawTo(&g));  // made only now: render into it first
  ASSERT_NE(surface.GetBitmap(), nullptr);
  {
    Graphics into(surface.GetBitmap());
    into.Clear(0xFF0000FF);
  }
  EXPECT_TRUE(surface.DrawTo(&g));
  g.Flush();
  ARGB pixel = 0;
  target.GetPixel(5, 5, &pixel);
  EXPECT_EQ(pixel, 0xFF0000FFu);
  // A clip wholly left of the surface draws nothing.
  g.Clear(0xFFFFFFFF);
  // This clip ends at x = -20 while the surface starts at 0. The call still returns true, as
  // nothing needs rendering, and the target stays white.
  const CIntRect left{-30, 0, 10, 10};
  EXPECT_TRUE(surface.DrawTo(&g, &left));
  g.Flush();
  target.GetPixel(5, 5, &pixel);
  EXPECT_EQ(pixel, 0xFFFFFFFFu);
  COffscreenBitmap empty;
  // Without a size there is nothing to make or render, so the answer is true and not a request to
  // draw.
  EXPECT_TRUE(empty.DrawTo(&g));
  EXPECT_EQ(empty.GetGraphics(), nullptr);
  // Each call for graphics makes a fresh surface in place of the one before, which is freed (the
  // leak checker finds none of them left).
  for (int i = 0; i < 3; ++i) {
    Graphics* fresh = surface.GetGraphics();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh, surface.GetCurrentGraphics());
  }
}

TEST(DrawingHelpers, TextNeedsARoomAFontAndAText) {
  StartupGdiplus();
  Bitmap target(60, 20, PixelFormat32bppPARGB);
  Graphics g(&target);
  Font font(u"Arial", 14, FontStyleRegular, UnitPixel);
  // True once some pixel is no longer the white of the last Clear; the flush comes first so that
  // pending drawing is counted.
  auto inked = [&] {
    g.Flush();
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 60; ++x) {
        ARGB p = 0;
        target.GetPixel(x, y, &p);
        if (p != 0xFFFFFFFFu) return true;
      }
    return false;
  };
  g.Clear(0xFFFFFFFF);
  // Three calls, each lacking one thing: a usable width, a text, a font. They share one check, so
  // ink from a single one fails it.
  DrawTextInRect(&g, RectF(0, 0, 1e-8f, 20), "Wide", &font, 0xFF000000, 0, 0, false);
  DrawTextInRect(&g, RectF(0, 0, 60, 20), "", &font, 0xFF000000, 0, 0, false);
  DrawTextInRect(&g, RectF(0, 0, 60, 20), "Wide", nullptr, 0xFF000000, 0, 0, false);
  EXPECT_FALSE(inked());
  // The same call with all three present does draw, so the blank result above comes from what was
  // lacking.
  DrawTextInRect(&g, RectF(0, 0, 60, 20), "Wide", &font, 0xFF000000, 0, 0, false);
  EXPECT_TRUE(inked());
  EXPECT_EQ(MeasureTextInWidth(&g, "Wide", nullptr, 1000), RectF());
  // The limit of 1000 is far wider than either text, so the widths compare the letters and not the
  // wrapping.
  const RectF wide = MeasureTextInWidth(&g, "WWWW", &font, 1000);
  const RectF narrow = MeasureTextInWidth(&g, "iiii", &font, 1000);
  EXPECT_GT(wide.Width, narrow.Width);
  // An unknown family gives an empty rectangle, not a measurement in a substitute font.
  EXPECT_EQ(MeasureTextWithFontName(&g, "x", u"No Such Family Anywhere", 12, 0, 1000), RectF());
}

TEST(DrawingHelpers, ImageEncoderByExactMimeType) {
  StartupGdiplus();
  CLSID clsid{};
  // The result is the encoder's index, so 0 counts as found and -1 means no match.
  EXPECT_GE(GetImageEncoderClsid(u"image/png", &clsid), 0);
  EXPECT_EQ(clsid.Data1, 0x557cf406u);
  EXPECT_EQ(GetImageEncoderClsid(u"IMAGE/PNG", &clsid), -1);
}
