// The GDI+ calls of GdiplusExtras.h.
#include "platform/gdiplus/GdiplusExtras.h"

#include "platform/Sanitizers.h"

namespace Gdiplus {

namespace {
// Lets a null pen reach GDI+ as a null handle, so that the native call answers for it instead of
// this code dereferencing it.
GpPen* N(const Pen* pen) { return pen ? pen->Native() : nullptr; }
// Only converts the type. Unlike the Set methods it records nothing, so a caller that ignores the
// returned status loses the failure.
Status S(GpStatus s) { return static_cast<Status>(s); }
}  // namespace

// --- custom line caps ---

CustomLineCap::CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, INT baseCap,
                             REAL baseInset) {
  // Either path may be null. After a failure the handle is forced to null, which is what the
  // destructor, Clone and the pen setters test to recognise a cap that was not made.
  if (Set(GdipCreateCustomLineCap(fillPath ? fillPath->Native() : nullptr, strokePath ? strokePath->Native() : nullptr,
                                  baseCap, baseInset, &m_native)) != Ok)
    m_native = nullptr;
}
CustomLineCap::~CustomLineCap() {
  if (m_native) GdipDeleteCustomLineCap(m_native);
}
// The caller deletes the copy. It starts with a status of Ok, so an earlier failure kept in this
// cap does not pass to it.
CustomLineCap* CustomLineCap::Clone() const {
  if (!m_native) {
    Set(InvalidParameter);
    return nullptr;
  }
  GpCustomLineCap* clone = nullptr;
  if (Set(GdipCloneCustomLineCap(m_native, &clone)) != Ok) return nullptr;
  return new CustomLineCap(clone);
}
Status CustomLineCap::SetWidthScale(REAL scale) { return Set(GdipSetCustomLineCapWidthScale(m_native, scale)); }
Status CustomLineCap::SetStrokeCaps(INT startCap, INT endCap) {
  return Set(GdipSetCustomLineCapStrokeCaps(m_native, startCap, endCap));
}
Status CustomLineCap::SetStrokeJoin(INT join) { return Set(GdipSetCustomLineCapStrokeJoin(m_native, join)); }

// --- graphics ---

Status DrawCurveSegments(Graphics& g, const Pen* pen, const PointF* points, INT count, INT offset, INT segments,
                         REAL tension) {
  // A curve through 5 points has 4 segments; offset 1 with 2 segments draws from points[1] to
  // points[3]. The points outside that stretch still shape the tangents at its ends, so pass the
  // whole array and not just the part to be drawn.
  return S(GdipDrawCurve3(g.Native(), N(pen), points, count, offset, segments, tension));
}
// The first curve takes four points and each further one three more, starting where the last
// ended: 4 points make one curve, 7 make two.
Status DrawBeziers(Graphics& g, const Pen* pen, const PointF* points, INT count) {
  return S(GdipDrawBeziers(g.Native(), N(pen), points, count));
}
Status FillClosedCurve(Graphics& g, const Brush* brush, const PointF* points, INT count, REAL tension, FillMode mode) {
  // The brush is handed the graphics it will paint on, through PaintNative, where the blend and
  // transform functions below use the plain handle.
  return S(GdipFillClosedCurve2(g.Native(), brush ? brush->PaintNative(&g) : nullptr, points, count, tension, mode));
}
INT GetInterpolationMode(const Graphics& g) {
  // A failed call answers 0, which is also the value of the default mode, so the two cannot be
  // told apart here.
  INT mode = 0;
  GdipGetInterpolationMode(g.Native(), &mode);
  return mode;
}
BOOL IsClipEmpty(const Graphics& g) {
  // A failed call reads as not empty, so a caller that skips drawing on an empty clip goes on to
  // draw.
  BOOL empty = FALSE;
  GdipIsClipEmpty(g.Native(), &empty);
  return empty;
}
Status MeasureString(const Graphics& g, const char16_t* text, INT length, const Font* font, const RectF& layout,
                     const StringFormat* format, RectF* bounds, INT* fitted, INT* lines) {
  // A null font answers InvalidParameter and an unavailable one its own status. Neither case
  // writes bounds, fitted or lines, so the caller must not read them after a failure.
  if (!font || !font->IsAvailable()) return font ? font->GetLastStatus() : InvalidParameter;
  CLibraryCacheScope caches;
  return S(GdipMeasureString(g.Native(), text, length, font->Native(), &layout, format ? format->Native() : nullptr,
                             bounds, fitted, lines));
}

// --- matrices and paths ---

Status TransformPoints(const Matrix& m, PointF* points, INT count) {
  // Overwrites the points in place. Each x becomes x * m11 + y * m21 + dx, and each y becomes x *
  // m12 + y * m22 + dy: with a scale of 2 and dx 10, (3,4) turns into (16,8).
  return S(GdipTransformMatrixPoints(m.Native(), points, count));
}
Status AddCurveSegments(GraphicsPath& path, const PointF* points, INT count, INT offset, INT segments, REAL tension) {
  return S(GdipAddPathCurve3(path.Native(), points, count, offset, segments, tension));
}
// Joins the last point back to the first with a curve, so the number of segments equals the number
// of points.
Status AddClosedCurve(GraphicsPath& path, const PointF* points, INT count, REAL tension) {
  return S(GdipAddPathClosedCurve2(path.Native(), points, count, tension));
}
Status AddBeziers(GraphicsPath& path, const PointF* points, INT count) {
  return S(GdipAddPathBeziers(path.Native(), points, count));
}
// The rectangle bounds the whole ellipse, not the slice. Angles are in degrees, clockwise from the
// x axis, and the arc is closed by two lines to the centre.
Status AddPie(GraphicsPath& path, const RectF& r, REAL start, REAL sweep) {
  return S(GdipAddPathPie(path.Native(), r.X, r.Y, r.Width, r.Height, start, sweep));
}
// Tests the line the pen would draw, not the filled inside. A failed call answers FALSE, the same
// as a miss.
BOOL IsOutlineVisible(const GraphicsPath& path, REAL x, REAL y, const Pen* pen) {
  BOOL inside = FALSE;
  if (GdipIsOutlineVisiblePathPoint(path.Native(), x, y, N(pen), nullptr, &inside) != Ok) return FALSE;
  return inside;
}

// --- pens ---

Status SetMiterLimit(Pen& pen, REAL limit) { return S(GdipSetPenMiterLimit(pen.Native(), limit)); }
Status SetCustomStartCap(Pen& pen, const CustomLineCap* cap) {
  // Covers both a missing cap and a cap object whose native creation failed; either way the pen
  // gets a plain cap instead of a null handle.
  if (!cap || !cap->Native()) return S(GdipSetPenStartCap(pen.Native(), LineCapFlat));
  return S(GdipSetPenCustomStartCap(pen.Native(), cap->Native()));
}
Status SetCustomEndCap(Pen& pen, const CustomLineCap* cap) {
  if (!cap || !cap->Native()) return S(GdipSetPenEndCap(pen.Native(), LineCapFlat));
  return S(GdipSetPenCustomEndCap(pen.Native(), cap->Native()));
}
// Shapes the pen tip, not the line's position: scaling by 3 and 1 makes vertical strokes three
// times as thick and leaves horizontal ones alone.
Status ScaleTransform(Pen& pen, REAL sx, REAL sy, MatrixOrder order) {
  return S(GdipScalePenTransform(pen.Native(), sx, sy, order));
}
Status ResetTransform(Pen& pen) { return S(GdipResetPenTransform(pen.Native())); }

// --- brushes ---

Status SetBlend(LinearGradientBrush& b, const REAL* factors, const REAL* positions, INT count) {
  // Both arrays hold count entries that belong together in pairs. Positions rise from 0 to 1, and
  // factors give the share of the end colour: factors 0, 1, 0 at 0, 0.5, 1 put the end colour in
  // the middle.
  return S(GdipSetLineBlend(b.Native(), factors, positions, count));
}
// Here position 0 is the edge of the path and 1 its centre point, unlike the linear brush, which
// runs from its start to its end.
Status SetBlend(PathGradientBrush& b, const REAL* factors, const REAL* positions, INT count) {
  return S(GdipSetPathGradientBlend(b.Native(), factors, positions, count));
}
// The focus is where the end colour peaks, from 0 to 1, and the scale is how much of it is reached
// there. A focus of 0.5 with scale 1 runs from start to end colour and back.
Status SetBlendTriangularShape(LinearGradientBrush& b, REAL focus, REAL scale) {
  return S(GdipSetLineLinearBlend(b.Native(), focus, scale));
}
Status SetBlendTriangularShape(PathGradientBrush& b, REAL focus, REAL scale) {
  return S(GdipSetPathGradientLinearBlend(b.Native(), focus, scale));
}
// Takes the same focus and scale as the triangular shape, but the colour follows a bell curve
// instead of straight ramps.
Status SetBlendBellShape(LinearGradientBrush& b, REAL focus, REAL scale) {
  return S(GdipSetLineSigmaBlend(b.Native(), focus, scale));
}
Status SetBlendBellShape(PathGradientBrush& b, REAL focus, REAL scale) {
  return S(GdipSetPathGradientSigmaBlend(b.Native(), focus, scale));
}
// Each colour sits at the position with the same index, so both arrays need count entries, with
// positions rising from 0 to 1.
Status SetInterpolationColors(LinearGradientBrush& b, const ARGB* colours, const REAL* positions, INT count) {
  return S(GdipSetLinePresetBlend(b.Native(), colours, positions, count));
}
Status SetInterpolationColors(PathGradientBrush& b, const ARGB* colours, const REAL* positions, INT count) {
  return S(GdipSetPathGradientPresetBlend(b.Native(), colours, positions, count));
}
Status SetWrapMode(PathGradientBrush& b, INT wrap) { return S(GdipSetPathGradientWrapMode(b.Native(), wrap)); }
Status SetWrapMode(TextureBrush& b, INT wrap) { return S(GdipSetTextureWrapMode(b.Native(), wrap)); }
// GDI+ has a separate native call for each kind of brush, so the overload chosen by the brush's
// type selects the matching one.
Status RotateTransform(LinearGradientBrush& b, REAL angle, MatrixOrder order) {
  return S(GdipRotateLineTransform(b.Native(), angle, order));
}
Status RotateTransform(PathGradientBrush& b, REAL angle, MatrixOrder order) {
  return S(GdipRotatePathGradientTransform(b.Native(), angle, order));
}
Status RotateTransform(TextureBrush& b, REAL angle, MatrixOrder order) {
  return S(GdipRotateTextureTransform(b.Native(), angle, order));
}
Status ResetTransform(LinearGradientBrush& b) { return S(GdipResetLineTransform(b.Native())); }
Status ResetTransform(PathGradientBrush& b) { return S(GdipResetPathGradientTransform(b.Native())); }
Status ResetTransform(TextureBrush& b) { return S(GdipResetTextureTransform(b.Native())); }

// --- text ---

std::vector<REAL> GetTabStops(const StringFormat& format, REAL* firstOffset) {
  INT count = 0;
  REAL first = 0;
  std::vector<REAL> stops;
  // The count comes first because the caller of the native read supplies the buffer. With no stops
  // the second call is skipped and the first offset stays 0.
  if (GdipGetStringFormatTabStopCount(format.Native(), &count) == Ok && count > 0) {
    stops.resize(static_cast<size_t>(count));
    // Clearing drops the placeholder zeros, so a failed read looks like a format without stops.
    if (GdipGetStringFormatTabStops(format.Native(), count, &first, stops.data()) != Ok) stops.clear();
  }
  // Written even when there are no stops, so the caller's variable has a value on each path; null
  // means the offset is not wanted.
  if (firstOffset) *firstOffset = first;
  return stops;
}

void CopyStringFormat(const StringFormat& from, StringFormat& to) {
  to.SetFormatFlags(from.GetFormatFlags());
  to.SetAlignment(from.GetAlignment());
  to.SetLineAlignment(from.GetLineAlignment());
  INT value = 0;
  // The value is passed on only if it could be read; otherwise the target keeps its own trimming.
  // The same holds for the hotkey prefix below.
  if (GdipGetStringFormatTrimming(from.Native(), &value) == Ok) to.SetTrimming(value);
  if (GdipGetStringFormatHotkeyPrefix(from.Native(), &value) == Ok) GdipSetStringFormatHotkeyPrefix(to.Native(), value);
  REAL first = 0;
  const std::vector<REAL> stops = GetTabStops(from, &first);
  // The first offset travels with the stops, since both are set by the same call.
  if (!stops.empty()) to.SetTabStops(first, static_cast<INT>(stops.size()), stops.data());
}

}  // namespace Gdiplus
