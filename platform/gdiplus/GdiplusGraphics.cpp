// Graphics: state, transforms, clipping, shapes, images and text.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/Sanitizers.h"
#include "platform/gdiplus/Gdiplus.h"

namespace Gdiplus {

// Opens a drawing context on the image. Without a usable image or after a failed call no handle is
// kept, and the reason stays in the last status, so callers should check that before drawing.
Graphics::Graphics(Image* image) {
  if (!image || !image->Native()) {
    m_last = InvalidParameter;
    return;
  }
  if (Set(GdipGetImageGraphicsContext(image->Native(), &m_native)) != Ok) m_native = nullptr;
}

Graphics::~Graphics() {
  if (m_native) GdipDeleteGraphics(m_native);
}

// --- state ---

Status Graphics::SetSmoothingMode(INT mode) {
  // libgdiplus accepts 8x8 anti-aliasing but draws it aliased.
  if (mode == SmoothingModeAntiAlias8x8) mode = SmoothingModeAntiAlias;
  // By this point 8x8 has been replaced, so the library is never given that mode from here.
  return Set(GdipSetSmoothingMode(m_native, mode));
}
// Reports failure through the return value as well as the last status: SmoothingModeInvalid means
// that the mode could not be read.
INT Graphics::GetSmoothingMode() const {
  INT mode = SmoothingModeInvalid;
  if (Set(GdipGetSmoothingMode(m_native, &mode)) != Ok) return SmoothingModeInvalid;
  return mode;
}
Status Graphics::SetTextRenderingHint(INT hint) { return Set(GdipSetTextRenderingHint(m_native, hint)); }
INT Graphics::GetTextRenderingHint() const { return Read<INT>(GdipGetTextRenderingHint, 0); }
Status Graphics::SetCompositingMode(INT mode) { return Set(GdipSetCompositingMode(m_native, mode)); }
INT Graphics::GetCompositingMode() const { return Read<INT>(GdipGetCompositingMode, 0); }
Status Graphics::SetInterpolationMode(INT mode) { return Set(GdipSetInterpolationMode(m_native, mode)); }
Status Graphics::SetPixelOffsetMode(INT mode) { return Set(GdipSetPixelOffsetMode(m_native, mode)); }

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return Set(GdipTranslateWorldTransform(m_native, dx, dy, order));
}
Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  return Set(GdipScaleWorldTransform(m_native, sx, sy, order));
}
Status Graphics::RotateTransform(REAL angle, MatrixOrder order) {
  return Set(GdipRotateWorldTransform(m_native, angle, order));
}
Status Graphics::ResetTransform() { return Set(GdipResetWorldTransform(m_native)); }
// A null matrix is passed on as a null handle, so the status is whatever the library answers. The
// other wrappers here treat missing pens, paths and regions in the same way.
Status Graphics::SetTransform(const Matrix* matrix) {
  return Set(GdipSetWorldTransform(m_native, matrix ? matrix->Native() : nullptr));
}
Status Graphics::GetTransform(Matrix* matrix) const {
  return Set(GdipGetWorldTransform(m_native, matrix ? matrix->Native() : nullptr));
}

// A rectangle goes straight to the library; the check on mask size belongs to the path overload
// below.
Status Graphics::SetClip(const RectF& r, CombineMode mode) {
  return Set(GdipSetClipRect(m_native, r.X, r.Y, r.Width, r.Height, mode));
}
namespace {

// libgdiplus turns a clip path into a mask of one bit per device pixel of the path's bounds (its
// width rounded up to 8) and gives up on a mask of more than 256 KiB ("Path conversion
// requested ..."), then writes through the mask it did not make. A path that reaches that far (a
// link drawn at a very high zoom) is first cut to the part the graphics can show; one that is
// still too large is not handed over (OutOfMemory, the clip left as it was).
constexpr double kMaxClipMaskBytes = 262144;

// Estimates the mask from bounds in device pixels, with the extra 16 and 2 covering the rounding
// and partly covered edge pixels. A 1000 by 1000 box needs 1016 / 8 * 1002 = 127254 bytes and
// fits; 2000 by 2000 needs 504504 and does not. An infinite size is refused.
bool MaskFits(const RectF& b) {
  const double width = std::ceil(std::max(0.0, static_cast<double>(b.Width))) + 16;
  const double height = std::ceil(std::max(0.0, static_cast<double>(b.Height))) + 2;
  return std::isfinite(width) && std::isfinite(height) && width / 8 * height <= kMaxClipMaskBytes;
}

// One closed polygon cut to a rectangle, edge by edge (the area inside the rectangle is kept for
// either fill mode).
std::vector<PointF> CutPolygon(std::vector<PointF> poly, const RectF& r) {
  // Keeps the part of poly on one side of a line. The result replaces poly, so each later cut
  // works on what the earlier ones left.
  const auto cut = [&poly](auto inside, auto cross) {
    std::vector<PointF> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const PointF& a = poly[i];
      // The index wraps so that the edge from the last point to the first is cut as well. An empty
      // polygon never enters the loop, so the remainder by zero is not reached.
      const PointF& b = poly[(i + 1) % poly.size()];
      // An edge that enters the kept side adds the crossing and its end point, one that stays
      // inside adds its end point, and one that leaves adds just the crossing. With left = 0, the
      // edge from (-10, 0) to (10, 20) adds (0, 10) and then (10, 20).
      if (inside(b)) {
        if (!inside(a)) out.push_back(cross(a, b));
        out.push_back(b);
      } else if (inside(a)) {
        out.push_back(cross(a, b));
      }
    }
    poly = std::move(out);
  };
  // The division is sound because a crossing is asked for only when a and b lie on different
  // sides, so their X values differ. Returning x itself, not a computed value, puts the new point
  // exactly on the line. The same holds for atY.
  const auto atX = [](REAL x) {
    return [x](const PointF& a, const PointF& b) { return PointF(x, a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X)); };
  };
  const auto atY = [](REAL y) {
    return [y](const PointF& a, const PointF& b) { return PointF(a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), y); };
  };
  const REAL left = r.X, top = r.Y, right = r.X + r.Width, bottom = r.Y + r.Height;
  cut([left](const PointF& p) { return p.X >= left; }, atX(left));
  cut([right](const PointF& p) { return p.X <= right; }, atX(right));
  cut([top](const PointF& p) { return p.Y >= top; }, atY(top));
  cut([bottom](const PointF& p) { return p.Y <= bottom; }, atY(bottom));
  // May be empty or have fewer than three points when the figure lies outside the rectangle, so
  // the caller checks the size.
  return poly;
}

}  // namespace

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
  // Without a path or a graphics there is nothing to measure, so the library is left to supply the
  // error status.
  if (!path || !path->Native() || !m_native) return Set(GdipSetClipPath(m_native, path ? path->Native() : nullptr, mode));
  Matrix world;
  GetTransform(&world);
  REAL m[6] = {1, 0, 0, 1, 0, 0};
  world.GetElements(m);
  RectF bounds;
  // Measured through the world transform because the mask is counted in device pixels: a small
  // path under a large zoom can still be too big.
  if (Set(GdipGetPathWorldBounds(path->Native(), &bounds, world.Native(), nullptr)) != Ok) return m_last;
  // The usual way out: a path that fits is handed over untouched, curves included.
  if (MaskFits(bounds)) return Set(GdipSetClipPath(m_native, path->Native(), mode));
  // The part of the path the graphics can show, in device pixels, with a margin.
  RectF visible;
  if (Set(GdipGetVisibleClipBounds(m_native, &visible)) != Ok) return m_last;
  // Same mapping as the library's: with m = {4, 0, 0, 4, 10, 0}, the point (5, 5) lands on (30,
  // 20).
  const auto device = [&m](REAL x, REAL y) { return PointF(x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]); };
  const PointF corners[4] = {device(visible.X, visible.Y), device(visible.X + visible.Width, visible.Y),
                             device(visible.X, visible.Y + visible.Height),
                             device(visible.X + visible.Width, visible.Y + visible.Height)};
  REAL x0 = corners[0].X, y0 = corners[0].Y, x1 = x0, y1 = y0;
  // All four corners are needed, since under a rotation any of them can be the extreme one. This
  // takes the upright box around them.
  for (const PointF& c : corners) x0 = std::min(x0, c.X), y0 = std::min(y0, c.Y), x1 = std::max(x1, c.X), y1 = std::max(y1, c.Y);
  // Two pixels are added on each side, so corners spanning 0 to 800 give -2 to 802. Edges made by
  // the cutting then fall outside the visible area.
  const RectF shown(x0 - 2, y0 - 2, x1 - x0 + 4, y1 - y0 + 4);
  const double det = static_cast<double>(m[0]) * m[3] - static_cast<double>(m[1]) * m[2];
  // A transform that flattens the plane has no inverse, so the cut figures could not be taken back
  // to world units.
  if (det == 0 || !std::isfinite(det)) return Set(OutOfMemory);
  // The path flattened into device pixels, each figure cut to what is shown, and taken back into
  // world units.
  std::unique_ptr<GraphicsPath> flat(path->Clone());
  // Passing the world matrix moves the points to device pixels while flattening, so 0.25 means a
  // quarter of a pixel at the current zoom. This is done on a clone because flattening rewrites
  // the path.
  if (!flat || Set(GdipFlattenPath(flat->Native(), world.Native(), 0.25f)) != Ok) return m_last;
  INT count = 0;
  GdipGetPointCount(flat->Native(), &count);
  std::vector<PointF> points(static_cast<size_t>(std::max(count, 0)));
  std::vector<BYTE> types(points.size());
  if (count > 0 && (GdipGetPathPoints(flat->Native(), points.data(), count) != Ok ||
                    GdipGetPathTypes(flat->Native(), types.data(), count) != Ok))
    return Set(GenericError);
  // The inverse of the linear part of m. For a plain zoom of 4, det is 16 and a = d = 4 / 16 =
  // 0.25.
  const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
  const auto back = [&](const PointF& p) {
    // The offset is removed before the inverse is applied, the reverse of the order in device().
    const double x = p.X - m[4], y = p.Y - m[5];
    return PointF(static_cast<REAL>(x * a + y * c), static_cast<REAL>(x * b + y * d));
  };
  // Keeps the fill mode of the original, so that overlapping figures and holes come out as before.
  GraphicsPath cut(path->GetFillMode());
  for (size_t i = 0; i < points.size();) {
    // A figure runs up to the next point whose low three bits are 0. Types 0, 1, 0x81, 0, 1, 0x81
    // split into points 0 to 2 and 3 to 5. Starting at i + 1 guarantees progress.
    size_t end = i + 1;
    while (end < points.size() && (types[end] & 0x07) != 0) ++end;
    std::vector<PointF> polygon = CutPolygon(std::vector<PointF>(points.begin() + static_cast<long>(i),
                                                                 points.begin() + static_cast<long>(end)), shown);
    // Fewer than three points enclose no area. Figures wholly outside the shown part are dropped
    // here.
    if (polygon.size() >= 3) {
      for (PointF& p : polygon) p = back(p);
      GdipAddPathPolygon(cut.Native(), polygon.data(), static_cast<INT>(polygon.size()));
    }
    i = end;
  }
  if (Set(GdipGetPathWorldBounds(cut.Native(), &bounds, world.Native(), nullptr)) != Ok) return m_last;
  // Cutting limits the path to the surface, but a large surface can itself need too much: a shown
  // area of 2000 by 2000 pixels still exceeds the limit.
  if (!MaskFits(bounds)) return Set(OutOfMemory);
  // The library applies the world transform to this path again, which is why the points were taken
  // back to world units.
  return Set(GdipSetClipPath(m_native, cut.Native(), mode));
}
Status Graphics::SetClip(const Region* region, CombineMode mode) {
  return Set(GdipSetClipRegion(m_native, region ? region->Native() : nullptr, mode));
}
Status Graphics::GetClip(Region* region) const { return Set(GdipGetClip(m_native, region ? region->Native() : nullptr)); }
Status Graphics::ResetClip() { return Set(GdipResetClip(m_native)); }
Status Graphics::GetClipBounds(RectF* rect) const { return Set(GdipGetClipBounds(m_native, rect)); }
GraphicsState Graphics::Save() const { return Read<GraphicsState>(GdipSaveGraphics, 0); }
Status Graphics::Restore(GraphicsState state) { return Set(GdipRestoreGraphics(m_native, state)); }
Status Graphics::Clear(ARGB colour) { return Set(GdipGraphicsClear(m_native, colour)); }
// The status is not recorded, so a flush leaves the last status as it was.
void Graphics::Flush() { GdipFlush(m_native, 0); }

// --- shapes ---

namespace {
// Relies on the four anchor values being consecutive in the enumeration, from square to arrow.
bool IsAnchorCap(INT cap) { return cap >= LineCapSquareAnchor && cap <= LineCapArrowAnchor; }
}  // namespace

// libgdiplus draws anchor caps flat. Each anchor is drawn here as a filled figure about twice
// the pen's width, centred on the end point (the arrow's tip on it), in the pen's colour.
void Graphics::DrawAnchorCaps(const Pen* pen, const PointF* points, INT count) {
  // A single point gives no direction, and the code below reads the neighbour of each end.
  if (!pen || count < 2) return;
  const INT caps[2] = {pen->GetStartCap(), pen->GetEndCap()};
  if (!IsAnchorCap(caps[0]) && !IsAnchorCap(caps[1])) return;
  ARGB colour = 0xFF000000;
  // With no single colour to be had from the pen, the anchors are left out.
  if (pen->GetColor(&colour) != Ok) return;
  SolidBrush brush(colour);
  // At least 1, so that hairline pens still get an anchor with some size.
  const REAL w = std::max(pen->GetWidth(), 1.0f);
  for (int end = 0; end < 2; ++end) {
    const INT cap = caps[end];
    if (!IsAnchorCap(cap)) continue;
    const PointF tip = end ? points[count - 1] : points[0];
    // The neighbour of the end point, chosen so that the direction points outwards at both ends of
    // the line.
    const PointF from = end ? points[count - 2] : points[1];
    REAL dx = tip.X - from.X, dy = tip.Y - from.Y;
    const REAL len = std::sqrt(dx * dx + dy * dy);
    // Two coinciding points have no direction, and dividing by this length would fail.
    if (len <= 0) continue;
    dx /= len;
    dy /= len;
    // The direction turned by 90 degrees, used to place the side corners.
    const REAL nx = -dy, ny = dx;
    switch (cap) {
      case LineCapSquareAnchor:
        // Stays parallel to the axes whatever the slope of the line. A pen 3 wide ending at (50,
        // 50) fills 47 to 53 both ways.
        FillRectangle(&brush, RectF(tip.X - w, tip.Y - w, 2 * w, 2 * w));
        break;
      case LineCapRoundAnchor:
        FillEllipse(&brush, RectF(tip.X - w, tip.Y - w, 2 * w, 2 * w));
        break;
      case LineCapDiamondAnchor: {
        // Corners one width ahead, to one side, behind and to the other side, so this shape does
        // turn with the line.
        const PointF d[4] = {{tip.X + dx * w, tip.Y + dy * w}, {tip.X + nx * w, tip.Y + ny * w},
                             {tip.X - dx * w, tip.Y - dy * w}, {tip.X - nx * w, tip.Y - ny * w}};
        FillPolygon(&brush, d, 4);
        break;
      }
      default: {  // arrow: its tip on the end point, two widths long and two wide
        // For a line from (0, 0) to (10, 0) with w = 2, base is (6, 0) and the triangle is (10,
        // 0), (6, 2), (6, -2).
        const PointF base(tip.X - dx * 2 * w, tip.Y - dy * 2 * w);
        const PointF a[3] = {tip, {base.X + nx * w, base.Y + ny * w}, {base.X - nx * w, base.Y - ny * w}};
        FillPolygon(&brush, a, 3);
        break;
      }
    }
  }
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  const Status s = Set(GdipDrawLine(m_native, pen ? pen->Native() : nullptr, x1, y1, x2, y2));
  const PointF points[2] = {{x1, y1}, {x2, y2}};
  if (s == Ok) DrawAnchorCaps(pen, points, 2);
  // The fills that draw the anchors record a status of their own. Setting s again makes the last
  // status that of the line itself. DrawLines does the same.
  return Set(s);
}
Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count) {
  const Status s = Set(GdipDrawLines(m_native, pen ? pen->Native() : nullptr, points, count));
  if (s == Ok) DrawAnchorCaps(pen, points, count);
  return Set(s);
}
Status Graphics::DrawRectangle(const Pen* pen, const RectF& r) {
  return Set(GdipDrawRectangle(m_native, pen ? pen->Native() : nullptr, r.X, r.Y, r.Width, r.Height));
}
Status Graphics::FillRectangle(const Brush* brush, const RectF& r) {
  // Fills ask the brush for its handle through PaintNative, which is given this graphics, where
  // pens simply use Native.
  return Set(GdipFillRectangle(m_native, brush ? brush->PaintNative(this) : nullptr, r.X, r.Y, r.Width, r.Height));
}
Status Graphics::DrawEllipse(const Pen* pen, const RectF& r) {
  return Set(GdipDrawEllipse(m_native, pen ? pen->Native() : nullptr, r.X, r.Y, r.Width, r.Height));
}
Status Graphics::FillEllipse(const Brush* brush, const RectF& r) {
  return Set(GdipFillEllipse(m_native, brush ? brush->PaintNative(this) : nullptr, r.X, r.Y, r.Width, r.Height));
}
// Goes straight to the library, without DrawAnchorCaps; the curve and path calls below do so too.
Status Graphics::DrawArc(const Pen* pen, const RectF& r, REAL start, REAL sweep) {
  return Set(GdipDrawArc(m_native, pen ? pen->Native() : nullptr, r.X, r.Y, r.Width, r.Height, start, sweep));
}
Status Graphics::DrawPie(const Pen* pen, const RectF& r, REAL start, REAL sweep) {
  return Set(GdipDrawPie(m_native, pen ? pen->Native() : nullptr, r.X, r.Y, r.Width, r.Height, start, sweep));
}
Status Graphics::FillPie(const Brush* brush, const RectF& r, REAL start, REAL sweep) {
  return Set(GdipFillPie(m_native, brush ? brush->PaintNative(this) : nullptr, r.X, r.Y, r.Width, r.Height, start, sweep));
}
Status Graphics::DrawBezier(const Pen* pen, const PointF& a, const PointF& b, const PointF& c, const PointF& d) {
  return Set(GdipDrawBezier(m_native, pen ? pen->Native() : nullptr, a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y));
}
Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count) {
  return Set(GdipDrawPolygon(m_native, pen ? pen->Native() : nullptr, points, count));
}
Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode) {
  return Set(GdipFillPolygon(m_native, brush ? brush->PaintNative(this) : nullptr, points, count, mode));
}
Status Graphics::DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension) {
  return Set(GdipDrawCurve2(m_native, pen ? pen->Native() : nullptr, points, count, tension));
}
Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* points, INT count, REAL tension) {
  return Set(GdipDrawClosedCurve2(m_native, pen ? pen->Native() : nullptr, points, count, tension));
}
Status Graphics::FillClosedCurve(const Brush* brush, const PointF* points, INT count) {
  return Set(GdipFillClosedCurve(m_native, brush ? brush->PaintNative(this) : nullptr, points, count));
}
Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  return Set(GdipDrawPath(m_native, pen ? pen->Native() : nullptr, path ? path->Native() : nullptr));
}
Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  return Set(GdipFillPath(m_native, brush ? brush->PaintNative(this) : nullptr, path ? path->Native() : nullptr));
}
Status Graphics::FillRegion(const Brush* brush, const Region* region) {
  return Set(GdipFillRegion(m_native, brush ? brush->PaintNative(this) : nullptr, region ? region->Native() : nullptr));
}

// --- images ---

Status Graphics::DrawImage(const Image* image, REAL x, REAL y) {
  // Checked here because the size is read from the image before the other overload could pass a
  // null on.
  if (!image) return Set(InvalidParameter);
  // One image pixel becomes one world unit, whatever resolution the image declares.
  return DrawImage(image, RectF(x, y, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight())));
}
Status Graphics::DrawImage(const Image* image, const RectF& d) {
  return Set(GdipDrawImageRect(m_native, image ? image->Native() : nullptr, d.X, d.Y, d.Width, d.Height));
}
// Draws the part of the image given by sx, sy, sw and sh, measured in unit, scaled to fill d. The
// two trailing nulls mean that no abort callback is used.
Status Graphics::DrawImage(const Image* image, const RectF& d, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                           const ImageAttributes* attributes) {
  return Set(GdipDrawImageRectRect(m_native, image ? image->Native() : nullptr, d.X, d.Y, d.Width, d.Height, sx, sy,
                                   sw, sh, unit, attributes ? attributes->Native() : nullptr, nullptr, nullptr));
}

// --- text ---

Status Graphics::DrawString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
  // Stops before the font's handle is used. A missing font gives InvalidParameter, and an
  // unavailable one passes on its own status so that the caller sees why.
  if (!font || !font->IsAvailable()) return Set(font ? font->GetLastStatus() : InvalidParameter);
  // Has to be a named local: it then lasts until the library call in the return statement has
  // finished.
  CLibraryCacheScope caches;
  return Set(GdipDrawString(m_native, text, length, font->Native(), &layout, format ? format->Native() : nullptr,
                            brush ? brush->PaintNative(this) : nullptr));
}
Status Graphics::DrawString(const char16_t* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  // The empty size means no wrapping and no cutting; alignment in the format is then taken
  // relative to the origin.
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}
Status Graphics::MeasureString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* bounds) const {
  if (!font || !font->IsAvailable()) return Set(font ? font->GetLastStatus() : InvalidParameter);
  // The library reports these two as well, but only the box in bounds reaches the caller.
  INT fitted = 0, lines = 0;
  CLibraryCacheScope caches;
  return Set(GdipMeasureString(m_native, text, length, font->Native(), &layout, format ? format->Native() : nullptr,
                               bounds, &fitted, &lines));
}

}  // namespace Gdiplus
