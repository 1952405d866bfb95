// Graphics: state, transforms, clipping, shapes, images and text.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/Gdiplus.h"

namespace Gdiplus {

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
  return Set(GdipSetSmoothingMode(m_native, mode));
}
INT Graphics::GetSmoothingMode() const {
  INT mode = SmoothingModeInvalid;
  if (Set(GdipGetSmoothingMode(m_native, &mode)) != Ok) return SmoothingModeInvalid;
  return mode;
}
Status Graphics::SetTextRenderingHint(INT hint) { return Set(GdipSetTextRenderingHint(m_native, hint)); }
INT Graphics::GetTextRenderingHint() const {
  INT hint = 0;
  Set(GdipGetTextRenderingHint(m_native, &hint));
  return hint;
}
Status Graphics::SetCompositingMode(INT mode) { return Set(GdipSetCompositingMode(m_native, mode)); }
INT Graphics::GetCompositingMode() const {
  INT mode = 0;
  Set(GdipGetCompositingMode(m_native, &mode));
  return mode;
}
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
Status Graphics::SetTransform(const Matrix* matrix) {
  return Set(GdipSetWorldTransform(m_native, matrix ? matrix->Native() : nullptr));
}
Status Graphics::GetTransform(Matrix* matrix) const {
  return Set(GdipGetWorldTransform(m_native, matrix ? matrix->Native() : nullptr));
}

Status Graphics::SetClip(const RectF& r, CombineMode mode) {
  return Set(GdipSetClipRect(m_native, r.X, r.Y, r.Width, r.Height, mode));
}
Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
  return Set(GdipSetClipPath(m_native, path ? path->Native() : nullptr, mode));
}
Status Graphics::SetClip(const Region* region, CombineMode mode) {
  return Set(GdipSetClipRegion(m_native, region ? region->Native() : nullptr, mode));
}
Status Graphics::GetClip(Region* region) const { return Set(GdipGetClip(m_native, region ? region->Native() : nullptr)); }
Status Graphics::ResetClip() { return Set(GdipResetClip(m_native)); }
Status Graphics::GetClipBounds(RectF* rect) const { return Set(GdipGetClipBounds(m_native, rect)); }
GraphicsState Graphics::Save() const {
  GraphicsState state = 0;
  Set(GdipSaveGraphics(m_native, &state));
  return state;
}
Status Graphics::Restore(GraphicsState state) { return Set(GdipRestoreGraphics(m_native, state)); }
Status Graphics::Clear(ARGB colour) { return Set(GdipGraphicsClear(m_native, colour)); }
void Graphics::Flush() { GdipFlush(m_native, 0); }

// --- shapes ---

namespace {
bool IsAnchorCap(INT cap) { return cap >= LineCapSquareAnchor && cap <= LineCapArrowAnchor; }
}  // namespace

// libgdiplus draws anchor caps flat. Each anchor is drawn here as a filled figure about twice
// the pen's width, centred on the end point (the arrow's tip on it), in the pen's colour.
void Graphics::DrawAnchorCaps(const Pen* pen, const PointF* points, INT count) {
  if (!pen || count < 2) return;
  const INT caps[2] = {pen->GetStartCap(), pen->GetEndCap()};
  if (!IsAnchorCap(caps[0]) && !IsAnchorCap(caps[1])) return;
  ARGB colour = 0xFF000000;
  if (pen->GetColor(&colour) != Ok) return;
  SolidBrush brush(colour);
  const REAL w = std::max(pen->GetWidth(), 1.0f);
  for (int end = 0; end < 2; ++end) {
    const INT cap = caps[end];
    if (!IsAnchorCap(cap)) continue;
    const PointF tip = end ? points[count - 1] : points[0];
    const PointF from = end ? points[count - 2] : points[1];
    REAL dx = tip.X - from.X, dy = tip.Y - from.Y;
    const REAL len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) continue;
    dx /= len;
    dy /= len;
    const REAL nx = -dy, ny = dx;
    switch (cap) {
      case LineCapSquareAnchor:
        FillRectangle(&brush, RectF(tip.X - w, tip.Y - w, 2 * w, 2 * w));
        break;
      case LineCapRoundAnchor:
        FillEllipse(&brush, RectF(tip.X - w, tip.Y - w, 2 * w, 2 * w));
        break;
      case LineCapDiamondAnchor: {
        const PointF d[4] = {{tip.X + dx * w, tip.Y + dy * w}, {tip.X + nx * w, tip.Y + ny * w},
                             {tip.X - dx * w, tip.Y - dy * w}, {tip.X - nx * w, tip.Y - ny * w}};
        FillPolygon(&brush, d, 4);
        break;
      }
      default: {  // arrow: its tip on the end point, two widths long and two wide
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
  return Set(GdipFillRectangle(m_native, brush ? brush->PaintNative(this) : nullptr, r.X, r.Y, r.Width, r.Height));
}
Status Graphics::DrawEllipse(const Pen* pen, const RectF& r) {
  return Set(GdipDrawEllipse(m_native, pen ? pen->Native() : nullptr, r.X, r.Y, r.Width, r.Height));
}
Status Graphics::FillEllipse(const Brush* brush, const RectF& r) {
  return Set(GdipFillEllipse(m_native, brush ? brush->PaintNative(this) : nullptr, r.X, r.Y, r.Width, r.Height));
}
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
  if (!image) return Set(InvalidParameter);
  return DrawImage(image, RectF(x, y, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight())));
}
Status Graphics::DrawImage(const Image* image, const RectF& d) {
  return Set(GdipDrawImageRect(m_native, image ? image->Native() : nullptr, d.X, d.Y, d.Width, d.Height));
}
Status Graphics::DrawImage(const Image* image, const RectF& d, REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                           const ImageAttributes* attributes) {
  return Set(GdipDrawImageRectRect(m_native, image ? image->Native() : nullptr, d.X, d.Y, d.Width, d.Height, sx, sy,
                                   sw, sh, unit, attributes ? attributes->Native() : nullptr, nullptr, nullptr));
}

// --- text ---

Status Graphics::DrawString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
  if (!font || !font->IsAvailable()) return Set(font ? font->GetLastStatus() : InvalidParameter);
  return Set(GdipDrawString(m_native, text, length, font->Native(), &layout, format ? format->Native() : nullptr,
                            brush ? brush->PaintNative(this) : nullptr));
}
Status Graphics::DrawString(const char16_t* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}
Status Graphics::MeasureString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* bounds) const {
  if (!font || !font->IsAvailable()) return Set(font ? font->GetLastStatus() : InvalidParameter);
  INT fitted = 0, lines = 0;
  return Set(GdipMeasureString(m_native, text, length, font->Native(), &layout, format ? format->Native() : nullptr,
                               bounds, &fitted, &lines));
}

}  // namespace Gdiplus
