// The GDI+ layer on libgdiplus, where it fills gaps of its own: path outlines and widening,
// anchor caps, images in memory, failed locks and missing font families, path gradients in the
// shape of their path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/gdiplus/Gdiplus.h"

using namespace Gdiplus;

namespace {

class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Startup(), Ok); }
};

ARGB PixelAt(Bitmap& bitmap, int x, int y) {
  ARGB colour = 0;
  bitmap.GetPixel(x, y, &colour);
  return colour;
}

}  // namespace

TEST_F(GdiplusTest, OutlineMergesOverlappingFiguresUnderTheWindingRule) {
  GraphicsPath path;
  path.AddRectangle(RectF(0, 0, 20, 10));
  path.AddRectangle(RectF(10, 5, 20, 10));
  ASSERT_EQ(path.Outline(), Ok);
  RectF bounds;
  path.GetBounds(&bounds);
  EXPECT_FLOAT_EQ(bounds.X, 0);
  EXPECT_FLOAT_EQ(bounds.GetRight(), 30);
  EXPECT_FLOAT_EQ(bounds.GetBottom(), 15);
  EXPECT_EQ(path.GetPointCount(), 8);  // one polygon around both rectangles
  // Where the rectangles overlap an alternate fill of the two would leave a hole.
  EXPECT_TRUE(path.IsVisible(15, 7));
  EXPECT_FALSE(path.IsVisible(25, 2));
}

TEST_F(GdiplusTest, WidenCoversThePenAroundAnOpenLine) {
  GraphicsPath path;
  const PointF l[3] = {{10, 10}, {10, 50}, {50, 50}};
  path.AddLines(l, 3);
  Pen pen(0xFF000000, 4);
  ASSERT_EQ(path.Widen(&pen), Ok);
  RectF bounds;
  path.GetBounds(&bounds);
  EXPECT_NEAR(bounds.X, 8, 0.01);
  EXPECT_NEAR(bounds.Y, 10, 0.01);  // flat ends
  EXPECT_NEAR(bounds.GetRight(), 50, 0.01);
  EXPECT_NEAR(bounds.GetBottom(), 52, 0.01);
  EXPECT_TRUE(path.IsVisible(11, 30));
  EXPECT_FALSE(path.IsVisible(30, 30));
}

TEST_F(GdiplusTest, ArrowAnchorCapIsDrawnBeyondTheLineEnd) {
  Bitmap bitmap(40, 40, PixelFormat32bppPARGB);
  Graphics g(&bitmap);
  g.Clear(0xFFFFFFFF);
  Pen pen(0xFF000000, 4);
  pen.SetEndCap(LineCapArrowAnchor);
  g.DrawLine(&pen, 20, 35, 20, 10);
  g.Flush();
  // Near its base the arrow head is wider than the shaft on both sides; the shaft alone is 4
  // wide (pixels 18 to 21).
  EXPECT_NE(PixelAt(bitmap, 17, 16), 0xFFFFFFFFu);
  EXPECT_NE(PixelAt(bitmap, 22, 16), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(bitmap, 17, 25), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(bitmap, 22, 25), 0xFFFFFFFFu);
}

TEST_F(GdiplusTest, PngRoundTripThroughMemoryKeepsEveryPixel) {
  Bitmap bitmap(5, 3, PixelFormat32bppARGB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) bitmap.SetPixel(x, y, 0xFF000000u | static_cast<ARGB>(x * 40) << 16 | static_cast<ARGB>(y * 90));
  bitmap.SetPixel(4, 2, 0x00000000);
  CLSID png;
  ASSERT_GE(FindImageEncoder(u"image/png", &png), 0);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(bitmap.SaveToMemory(png, bytes));
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes[1], 'P');
  std::unique_ptr<Bitmap> back(Bitmap::FromMemory(bytes.data(), bytes.size()));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetWidth(), 5u);
  ASSERT_EQ(back->GetHeight(), 3u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(*back, x, y), PixelAt(bitmap, x, y)) << x << "," << y;
}

TEST_F(GdiplusTest, BytesThatAreNoImageDecodeToNothing) {
  const BYTE junk[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(Bitmap::FromMemory(junk, sizeof junk), nullptr);
  EXPECT_EQ(Bitmap::FromMemory(junk, 0), nullptr);
  EXPECT_EQ(FindImageEncoder(u"IMAGE/PNG", nullptr), -1);
}

TEST_F(GdiplusTest, RefusedLockLeavesZeroDataAndAnUnlockedBitmap) {
  Bitmap bitmap(4, 4, PixelFormat32bppARGB);
  BitmapData data;
  EXPECT_NE(bitmap.LockBits(nullptr, ImageLockModeRead, 0x00030803 /* 8bpp indexed */, &data), Ok);
  EXPECT_EQ(data.Scan0, nullptr);
  EXPECT_EQ(data.Width, 0u);
  ASSERT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  EXPECT_NE(data.Scan0, nullptr);
  EXPECT_EQ(bitmap.UnlockBits(&data), Ok);
}

TEST_F(GdiplusTest, FamiliesResolveWindowsNamesAndRefuseUnknownOnes) {
  const struct {
    const char16_t* name;
    bool available;
  } cases[] = {{u"Arial", true}, {u"Times New Roman", true}, {u"Segoe UI", true}, {u"Consolas", true},
               {u"Liberation Sans", true}, {u"No Such Family Anywhere", false}, {u"", false}};
  for (const auto& c : cases) {
    FontFamily family(c.name);
    EXPECT_EQ(family.IsAvailable(), c.available);
    if (!c.available) {
      EXPECT_EQ(family.GetLastStatus(), FontFamilyNotFound);
    }
  }
  const int before = LiveFontObjects();
  {
    Font font(u"Arial", 12, FontStyleBold, UnitPixel);
    ASSERT_TRUE(font.IsAvailable());
    EXPECT_FLOAT_EQ(font.GetSize(), 12);
    EXPECT_EQ(font.GetStyle(), FontStyleBold);
    EXPECT_EQ(LiveFontObjects(), before + 1);
    Font missing(u"No Such Family Anywhere", 12);
    EXPECT_FALSE(missing.IsAvailable());
  }
  EXPECT_EQ(LiveFontObjects(), before);
}

TEST_F(GdiplusTest, TextIsMeasuredWithTheRealFont) {
  Bitmap bitmap(10, 10, PixelFormat32bppPARGB);
  Graphics g(&bitmap);
  Font font(u"Arial", 12, FontStyleRegular, UnitPixel);
  RectF narrow, wide;
  ASSERT_EQ(g.MeasureString(u"iiii", 4, &font, RectF(0, 0, 1000, 1000), nullptr, &narrow), Ok);
  ASSERT_EQ(g.MeasureString(u"WWWW", 4, &font, RectF(0, 0, 1000, 1000), nullptr, &wide), Ok);
  EXPECT_GT(wide.Width, 2 * narrow.Width);
  EXPECT_GT(narrow.Height, 10);
  EXPECT_LT(narrow.Height, 20);
}

// A path gradient takes as many surround colours as it has points, no more and not none: a
// refusal changes nothing and is the brush's last status.
TEST_F(GdiplusTest, SurroundColoursBeyondThePointsAreRefusedAsInvalidParameter) {
  const PointF points[3] = {PointF(0, 0), PointF(10, 0), PointF(5, 5)};
  PathGradientBrush brush(points, 3);
  ASSERT_EQ(brush.GetLastStatus(), Ok);
  const ARGB colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  INT count = 2;
  EXPECT_EQ(brush.SetSurroundColors(colours, &count), Ok);
  ARGB read[3] = {};
  INT readCount = 3;
  ASSERT_EQ(brush.GetSurroundColors(read, &readCount), Ok);
  const ARGB before[3] = {read[0], read[1], read[2]};

  for (INT refused : {4, 0, -1}) {
    count = refused;
    EXPECT_EQ(brush.SetSurroundColors(colours + 1, &count), InvalidParameter) << refused;
    EXPECT_EQ(brush.GetLastStatus(), InvalidParameter) << refused;
    readCount = 3;
    ASSERT_EQ(brush.GetSurroundColors(read, &readCount), Ok);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read[i], before[i]) << refused << " colour " << i;
  }
  count = 3;
  EXPECT_EQ(brush.SetSurroundColors(nullptr, &count), InvalidParameter);
}

namespace {

// The largest difference of one channel between two colours.
int ChannelDistance(ARGB a, ARGB b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

// The colour t of the way from a to b, channel by channel.
ARGB Between(ARGB a, ARGB b, double t) {
  ARGB out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<ARGB>(std::lround(ca + (cb - ca) * t)) << shift;
  }
  return out;
}

}  // namespace

// A triangle with a surround colour per corner: from the centre colour at the centre point to
// the colour of the edge at the path, along each edge from one corner's colour to the next; the
// focus scales keep the centre colour over the path scaled about the centre by them; nothing is
// painted outside the triangle (libgdiplus paints a circle of the first colour, also outside).
TEST_F(GdiplusTest, PathGradientsPaintTheirPathWithEverySurroundColour) {
  const PointF corners[3] = {PointF(4, 4), PointF(60, 4), PointF(32, 60)};
  const ARGB colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  const PointF centre(32, 24);
  const ARGB centreColour = 0xFFFFFFFF;
  // A point t of the way from the centre to the point u of the way along edge i.
  const auto at = [&](int i, double u, double t) {
    const PointF& a = corners[i];
    const PointF& b = corners[(i + 1) % 3];
    const double ex = a.X + (b.X - a.X) * u, ey = a.Y + (b.Y - a.Y) * u;
    return std::make_pair(static_cast<int>(centre.X + (ex - centre.X) * t),
                          static_cast<int>(centre.Y + (ey - centre.Y) * t));
  };
  for (const float focus : {0.0f, 0.5f}) {
    PathGradientBrush brush(corners, 3);
    INT count = 3;
    ASSERT_EQ(brush.SetSurroundColors(colours, &count), Ok);
    brush.SetCenterColor(centreColour);
    brush.SetCenterPoint(centre);
    brush.SetFocusScales(focus, focus);
    Bitmap bitmap(64, 64, PixelFormat32bppARGB);
    {
      Graphics g(&bitmap);
      ASSERT_EQ(g.FillRectangle(&brush, RectF(0, 0, 64, 64)), Ok);
    }
    // Pixel centres lie half a pixel from the sampled points: a few steps of the ramps.
    constexpr int kTolerance = 12;
    for (int i = 0; i < 3; ++i) {
      for (const double u : {0.1, 0.5, 0.9}) {
        for (const double t : {0.2, 0.6, 0.95}) {
          // The pixel's own position decides its colour; measured from the pixel's centre.
          const auto [x, y] = at(i, u, t);
          const double px = x + 0.5, py = y + 0.5;
          // Where along the band the pixel centre lies: the ray from the centre through it meets
          // the edge at some u' and lies t' of the way.
          const PointF& a = corners[i];
          const PointF& b = corners[(i + 1) % 3];
          const double dx = px - centre.X, dy = py - centre.Y, ex = b.X - a.X, ey = b.Y - a.Y;
          const double den = dx * ey - dy * ex;
          const double s = ((a.X - centre.X) * ey - (a.Y - centre.Y) * ex) / den;  // edge = centre + s * d
          const double uu = ((a.X - centre.X) * dy - (a.Y - centre.Y) * dx) / den;
          const double tt = 1.0 / s;
          const double ramp = std::clamp((tt - focus) / (1 - focus), 0.0, 1.0);
          const ARGB expected = Between(centreColour, Between(colours[i], colours[(i + 1) % 3], uu), ramp);
          EXPECT_LE(ChannelDistance(PixelAt(bitmap, x, y), expected), kTolerance)
              << "focus " << focus << " edge " << i << " u " << u << " t " << t << ": " << std::hex
              << PixelAt(bitmap, x, y) << " vs " << expected;
        }
      }
    }
    EXPECT_LE(ChannelDistance(PixelAt(bitmap, 32, 24), centreColour), kTolerance);
    // Outside the triangle: nothing.
    for (const auto& [x, y] : {std::make_pair(2, 2), std::make_pair(8, 40), std::make_pair(60, 40), std::make_pair(32, 62)})
      EXPECT_EQ(PixelAt(bitmap, x, y) >> 24, 0u) << x << ", " << y;
  }
}

// An ellipse's gradient follows the ellipse, not a circle: along both axes it reaches the surround
// colour at the ellipse, with the centre colour at the middle, under a scaled world transform too;
// a changed brush and a copy paint their own colours.
TEST_F(GdiplusTest, PathGradientOfAnEllipseFollowsItsAxes) {
  GraphicsPath path;
  path.AddEllipse(RectF(2, 4, 28, 12));  // in units of 2 pixels: 56 x 24 pixels around (32, 20)
  PathGradientBrush brush(&path);
  INT one = 1;
  const ARGB surround = 0xFF000000;
  brush.SetSurroundColors(&surround, &one);
  brush.SetCenterColor(0xFFFFFFFF);
  brush.SetCenterPoint(PointF(16, 10));
  Bitmap bitmap(64, 40, PixelFormat32bppARGB);
  {
    Graphics g(&bitmap);
    g.ScaleTransform(2, 2);
    ASSERT_EQ(g.FillRectangle(&brush, RectF(0, 0, 32, 20)), Ok);
  }
  for (const int d : {4, 12, 20, 26}) {
    const int grey = static_cast<int>(std::lround(255 * (1 - (d + 0.5) / 28.0)));
    EXPECT_LE(ChannelDistance(PixelAt(bitmap, 32 + d, 20), Between(0xFF000000, 0xFFFFFFFF, grey / 255.0)), 8) << d;
  }
  for (const int d : {3, 7, 10}) {
    const int grey = static_cast<int>(std::lround(255 * (1 - (d + 0.5) / 12.0)));
    EXPECT_LE(ChannelDistance(PixelAt(bitmap, 32, 20 + d), Between(0xFF000000, 0xFFFFFFFF, grey / 255.0)), 12) << d;
  }
  EXPECT_EQ(PixelAt(bitmap, 1, 1) >> 24, 0u);
  // Painted again after a change, and by a copy: the picture follows the brush.
  brush.SetCenterColor(0xFFFF0000);
  std::unique_ptr<Brush> copy(brush.Clone());
  for (const Brush* b : {static_cast<const Brush*>(&brush), static_cast<const Brush*>(copy.get())}) {
    Bitmap again(64, 40, PixelFormat32bppARGB);
    Graphics g(&again);
    g.ScaleTransform(2, 2);
    ASSERT_EQ(g.FillRectangle(b, RectF(0, 0, 32, 20)), Ok);
    EXPECT_LE(ChannelDistance(PixelAt(again, 32, 20), 0xFFFF0000), 12);
  }
}

namespace {

// A JPEG with an EXIF orientation: our JPEG encoding of a 3 x 2 picture, with an APP1 segment
// written by hand after its start marker (one IFD entry, tag 0x0112, SHORT), in either byte order.
std::vector<BYTE> JpegWithOrientation(int orientation, bool bigEndian) {
  Bitmap picture(3, 2, PixelFormat32bppARGB);
  CLSID jpeg{};
  std::vector<BYTE> plain;
  if (FindImageEncoder(u"image/jpeg", &jpeg) < 0 || !picture.SaveToMemory(jpeg, plain) || plain.size() < 2) return {};
  const auto u16 = [&](std::vector<BYTE>& out, unsigned v) {
    if (bigEndian) {
      out.push_back(static_cast<BYTE>(v >> 8));
      out.push_back(static_cast<BYTE>(v));
    } else {
      out.push_back(static_cast<BYTE>(v));
      out.push_back(static_cast<BYTE>(v >> 8));
    }
  };
  const auto u32 = [&](std::vector<BYTE>& out, unsigned v) {
    if (bigEndian) {
      u16(out, v >> 16);
      u16(out, v & 0xFFFF);
    } else {
      u16(out, v & 0xFFFF);
      u16(out, v >> 16);
    }
  };
  std::vector<BYTE> tiff = bigEndian ? std::vector<BYTE>{'M', 'M', 0, 42} : std::vector<BYTE>{'I', 'I', 42, 0};
  u32(tiff, 8);            // the first IFD
  u16(tiff, 1);            // one entry
  u16(tiff, 0x0112);       // orientation
  u16(tiff, 3);            // SHORT
  u32(tiff, 1);            // one value
  u16(tiff, static_cast<unsigned>(orientation));
  u16(tiff, 0);            // the value's field is four bytes
  u32(tiff, 0);            // no next IFD
  std::vector<BYTE> app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  const size_t length = app1.size() + 2;
  std::vector<BYTE> out = {plain[0], plain[1], 0xFF, 0xE1, static_cast<BYTE>(length >> 8), static_cast<BYTE>(length)};
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), plain.begin() + 2, plain.end());
  return out;
}

}  // namespace

// Pictures decoded from memory keep their EXIF orientation (libgdiplus's own memory decoding has
// no properties), in both byte orders (libgdiplus hands big-endian values out byte-swapped).
TEST_F(GdiplusTest, ExifOrientationFromMemory) {
  for (const bool bigEndian : {false, true}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      const std::vector<BYTE> bytes = JpegWithOrientation(orientation, bigEndian);
      ASSERT_FALSE(bytes.empty());
      std::unique_ptr<Bitmap> bitmap(Bitmap::FromMemory(bytes.data(), bytes.size()));
      ASSERT_NE(bitmap, nullptr);
      EXPECT_EQ(bitmap->GetExifOrientation(), orientation) << (bigEndian ? "MM " : "II ") << orientation;
      std::unique_ptr<Image> image(Image::FromMemory(bytes.data(), bytes.size()));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->GetExifOrientation(), orientation) << (bigEndian ? "MM " : "II ") << orientation;
    }
  }
  Bitmap plain(2, 2, PixelFormat32bppARGB);
  EXPECT_EQ(plain.GetExifOrientation(), 0);
}

// The rectangle operations: the right and bottom edges lie outside, touching rectangles do not
// intersect, and a rectangle at most REAL_EPSILON wide or high has no area.
TEST(GdiplusRect, ContainmentIntersectionAndUnion) {
  const RectF r(1, 2, 4, 3);  // x 1..5, y 2..5
  struct PointCase {
    float x, y;
    bool inside;
  };
  for (const PointCase& c : {PointCase{1, 2, true}, PointCase{4.99f, 4.99f, true}, PointCase{5, 3, false},
                             PointCase{3, 5, false}, PointCase{0.99f, 3, false}})
    EXPECT_EQ(r.Contains(PointF(c.x, c.y)), c.inside) << c.x << ", " << c.y;
  EXPECT_TRUE(r.Contains(RectF(1, 2, 4, 3)));
  EXPECT_FALSE(r.Contains(RectF(1, 2, 4.5f, 3)));
  EXPECT_FALSE(r.IntersectsWith(RectF(5, 2, 1, 1)));  // touches the right edge
  EXPECT_TRUE(r.IntersectsWith(RectF(4.5f, 4.5f, 1, 1)));
  EXPECT_TRUE(RectF(0, 0, 1, 1e-7f).IsEmptyArea());
  EXPECT_FALSE(RectF(0, 0, 1, 1e-6f).IsEmptyArea());

  RectF c;
  EXPECT_TRUE(RectF::Intersect(c, r, RectF(4, 0, 10, 3)));
  EXPECT_EQ(c, RectF(4, 2, 1, 1));
  EXPECT_FALSE(RectF::Intersect(c, r, RectF(6, 2, 1, 1)));
  EXPECT_EQ(IntersectionOf(r, RectF(6, 2, 1, 1)), RectF());
  // A plain union takes an empty rectangle's corner in; the union of areas lets it go.
  EXPECT_TRUE(RectF::Union(c, r, RectF(10, 10, 0, 0)));
  EXPECT_EQ(c, RectF(1, 2, 9, 8));
  EXPECT_EQ(UnionOfAreas(r, RectF(10, 10, 0, 0)), r);
  EXPECT_EQ(UnionOfAreas(RectF(10, 10, 5, 0), r), r);
  EXPECT_EQ(UnionOfAreas(r, RectF(0, 0, 2, 2)), RectF(0, 0, 5, 5));
}

// A clip path far larger than libgdiplus's one-bit mask can take (a link drawn at a very high zoom)
// is cut to what the graphics shows before it is handed over: no crash, and the clip is still
// the path where it can be seen.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define WB_LSAN_SCOPE 1
#endif
#endif

TEST_F(GdiplusTest, HugeClipPathIsCutToWhatTheGraphicsShows) {
  Bitmap bitmap(200, 100, PixelFormat32bppARGB);
  Graphics g(&bitmap);
  g.Clear(0xFFFFFFFF);
  g.SetClip(RectF(10, 10, 180, 80));  // a clip already there, as the window's paint sets one
  g.ScaleTransform(120, 120);         // one grid unit = 120 pixels
  // A band 0.5 units high along v = 0.1 u + 0.5, 400 units long: its bounds are 48000 x 4860
  // pixels, a mask of 29 MB.
  GraphicsPath band;
  const PointF points[4] = {{-200, -19.75f}, {200, 20.25f}, {200, 20.75f}, {-200, -19.25f}};
  band.AddPolygon(points, 4);
  {
    // libgdiplus keeps 32 bytes of its own for good on the way through flattening the band.
#ifdef WB_LSAN_SCOPE
    __lsan::ScopedDisabler ownLeakOfTheLibrary;
#endif
    EXPECT_EQ(g.SetClip(&band, CombineModeIntersect), Ok);
  }
  g.ResetTransform();
  SolidBrush black(0xFF000000);
  g.FillRectangle(&black, 0, 0, 200, 100);
  int inside = 0, outside = 0, wrong = 0;
  for (int y = 0; y < 100; y += 3) {
    for (int x = 0; x < 200; x += 3) {
      const double u = (x + 0.5) / 120.0, v = (y + 0.5) / 120.0;
      const double d = std::fabs(v - (0.1 * u + 0.5)) * 120;  // pixels from the band's middle line
      const bool in = d < 28 && x >= 11 && x < 189 && y >= 11 && y < 89;
      const bool out = d > 32 || x < 9 || x >= 191 || y < 9 || y >= 91;
      const bool painted = PixelAt(bitmap, x, y) == 0xFF000000;
      inside += in;
      outside += out;
      if ((in && !painted) || (out && painted)) ++wrong;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 100);
  EXPECT_EQ(wrong, 0);
}
