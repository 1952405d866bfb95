// The GDI+ calls that only the scripts' drawing classes need (cardinal curve segments, bezier
// runs, closed-curve fills, custom line caps, gradient blends and the other transforms of pens and
// brushes, tab stops read back, a matrix applied to points), beside the wrapper classes of
// Gdiplus.h as free functions and one class. Failures are answered, not kept in the objects.
#pragma once

#include <vector>

#include "platform/gdiplus/Gdiplus.h"

namespace Gdiplus {

extern "C" {
GpStatus GdipGetInterpolationMode(GpGraphics* graphics, INT* mode);
GpStatus GdipIsClipEmpty(GpGraphics* graphics, BOOL* result);
GpStatus GdipDrawCurve3(GpGraphics* graphics, GpPen* pen, const PointF* points, INT count, INT offset, INT segments,
                        REAL tension);
GpStatus GdipFillClosedCurve2(GpGraphics* graphics, GpBrush* brush, const PointF* points, INT count, REAL tension,
                              INT fillMode);
GpStatus GdipDrawBeziers(GpGraphics* graphics, GpPen* pen, const PointF* points, INT count);
GpStatus GdipSetPenCustomStartCap(GpPen* pen, GpCustomLineCap* cap);
GpStatus GdipSetPenCustomEndCap(GpPen* pen, GpCustomLineCap* cap);
GpStatus GdipScalePenTransform(GpPen* pen, REAL sx, REAL sy, INT order);
GpStatus GdipResetPenTransform(GpPen* pen);

// --- custom line caps ---
GpStatus GdipCreateCustomLineCap(GpPath* fillPath, GpPath* strokePath, INT baseCap, REAL baseInset,
                                 GpCustomLineCap** cap);
GpStatus GdipCloneCustomLineCap(GpCustomLineCap* cap, GpCustomLineCap** clone);
GpStatus GdipDeleteCustomLineCap(GpCustomLineCap* cap);
GpStatus GdipSetCustomLineCapWidthScale(GpCustomLineCap* cap, REAL scale);
GpStatus GdipSetCustomLineCapStrokeCaps(GpCustomLineCap* cap, INT startCap, INT endCap);
GpStatus GdipSetCustomLineCapStrokeJoin(GpCustomLineCap* cap, INT join);
GpStatus GdipSetLineBlend(GpBrush* brush, const REAL* factors, const REAL* positions, INT count);
GpStatus GdipSetLineLinearBlend(GpBrush* brush, REAL focus, REAL scale);
GpStatus GdipSetLineSigmaBlend(GpBrush* brush, REAL focus, REAL scale);
GpStatus GdipSetLinePresetBlend(GpBrush* brush, const ARGB* colors, const REAL* positions, INT count);
GpStatus GdipRotateLineTransform(GpBrush* brush, REAL angle, INT order);
GpStatus GdipResetLineTransform(GpBrush* brush);
GpStatus GdipSetPathGradientBlend(GpBrush* brush, const REAL* factors, const REAL* positions, INT count);
GpStatus GdipSetPathGradientLinearBlend(GpBrush* brush, REAL focus, REAL scale);
GpStatus GdipSetPathGradientSigmaBlend(GpBrush* brush, REAL focus, REAL scale);
GpStatus GdipSetPathGradientPresetBlend(GpBrush* brush, const ARGB* colors, const REAL* positions, INT count);
GpStatus GdipRotatePathGradientTransform(GpBrush* brush, REAL angle, INT order);
GpStatus GdipResetPathGradientTransform(GpBrush* brush);
GpStatus GdipSetPathGradientWrapMode(GpBrush* brush, INT wrap);
GpStatus GdipSetTextureWrapMode(GpBrush* brush, INT wrap);
GpStatus GdipRotateTextureTransform(GpBrush* brush, REAL angle, INT order);
GpStatus GdipResetTextureTransform(GpBrush* brush);
GpStatus GdipTransformMatrixPoints(GpMatrix* matrix, PointF* points, INT count);
GpStatus GdipAddPathCurve3(GpPath* path, const PointF* points, INT count, INT offset, INT segments, REAL tension);
GpStatus GdipAddPathClosedCurve2(GpPath* path, const PointF* points, INT count, REAL tension);
GpStatus GdipAddPathBeziers(GpPath* path, const PointF* points, INT count);
GpStatus GdipAddPathPie(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
GpStatus GdipIsOutlineVisiblePathPoint(GpPath* path, REAL x, REAL y, GpPen* pen, GpGraphics* graphics, BOOL* result);
GpStatus GdipGetStringFormatTabStopCount(GpStringFormat* format, INT* count);
GpStatus GdipGetStringFormatTabStops(GpStringFormat* format, INT count, REAL* firstOffset, REAL* stops);
GpStatus GdipGetStringFormatTrimming(GpStringFormat* format, INT* trimming);
GpStatus GdipGetStringFormatHotkeyPrefix(GpStringFormat* format, INT* prefix);
GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, INT prefix);
}  // extern "C"

// A line cap drawn from a path (libgdiplus draws only a stroke path; a fill path is accepted and
// kept but not drawn). The cap keeps the first failure of its calls.
class CustomLineCap {
 public:
  CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, INT baseCap = LineCapFlat,
                REAL baseInset = 0);
  virtual ~CustomLineCap();
  CustomLineCap(const CustomLineCap&) = delete;
  CustomLineCap& operator=(const CustomLineCap&) = delete;
  // A copy; null when there is no cap or the native clone fails (the failure is kept here).
  CustomLineCap* Clone() const;
  Status SetWidthScale(REAL scale);
  Status SetStrokeCaps(INT startCap, INT endCap);
  Status SetStrokeJoin(INT join);
  Status GetLastStatus() const { return m_last; }
  GpCustomLineCap* Native() const { return m_native; }

 private:
  explicit CustomLineCap(GpCustomLineCap* native) : m_native(native) {}
  Status Set(GpStatus s) const {
    if (s != Ok && m_last == Ok) m_last = static_cast<Status>(s);
    return static_cast<Status>(s);
  }
  GpCustomLineCap* m_native = nullptr;
  mutable Status m_last = Ok;
};

// --- graphics ---
// The curve's segments from point `offset` on, `segments` of them.
Status DrawCurveSegments(Graphics& g, const Pen* pen, const PointF* points, INT count, INT offset, INT segments,
                         REAL tension);
Status DrawBeziers(Graphics& g, const Pen* pen, const PointF* points, INT count);
Status FillClosedCurve(Graphics& g, const Brush* brush, const PointF* points, INT count, REAL tension, FillMode mode);
INT GetInterpolationMode(const Graphics& g);
BOOL IsClipEmpty(const Graphics& g);
// Also the number of characters that fit and of lines filled.
Status MeasureString(const Graphics& g, const char16_t* text, INT length, const Font* font, const RectF& layout,
                     const StringFormat* format, RectF* bounds, INT* fitted, INT* lines);

// --- matrices and paths ---
Status TransformPoints(const Matrix& m, PointF* points, INT count = 1);
Status AddCurveSegments(GraphicsPath& path, const PointF* points, INT count, INT offset, INT segments, REAL tension);
Status AddClosedCurve(GraphicsPath& path, const PointF* points, INT count, REAL tension);
Status AddBeziers(GraphicsPath& path, const PointF* points, INT count);
Status AddPie(GraphicsPath& path, const RectF& r, REAL start, REAL sweep);
// Asked without a graphics (libgdiplus leaves the tested path in a graphics' drawing context).
BOOL IsOutlineVisible(const GraphicsPath& path, REAL x, REAL y, const Pen* pen);

// --- pens ---
Status SetMiterLimit(Pen& pen, REAL limit);
// A null cap (or one without a native cap) sets a flat cap.
Status SetCustomStartCap(Pen& pen, const CustomLineCap* cap);
Status SetCustomEndCap(Pen& pen, const CustomLineCap* cap);
Status ScaleTransform(Pen& pen, REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
Status ResetTransform(Pen& pen);

// --- brushes ---
Status SetBlend(LinearGradientBrush& b, const REAL* factors, const REAL* positions, INT count);
Status SetBlend(PathGradientBrush& b, const REAL* factors, const REAL* positions, INT count);
Status SetBlendTriangularShape(LinearGradientBrush& b, REAL focus, REAL scale);
Status SetBlendTriangularShape(PathGradientBrush& b, REAL focus, REAL scale);
Status SetBlendBellShape(LinearGradientBrush& b, REAL focus, REAL scale);
Status SetBlendBellShape(PathGradientBrush& b, REAL focus, REAL scale);
Status SetInterpolationColors(LinearGradientBrush& b, const ARGB* colours, const REAL* positions, INT count);
Status SetInterpolationColors(PathGradientBrush& b, const ARGB* colours, const REAL* positions, INT count);
Status SetWrapMode(PathGradientBrush& b, INT wrap);
Status SetWrapMode(TextureBrush& b, INT wrap);
Status RotateTransform(LinearGradientBrush& b, REAL angle, MatrixOrder order = MatrixOrderPrepend);
Status RotateTransform(PathGradientBrush& b, REAL angle, MatrixOrder order = MatrixOrderPrepend);
Status RotateTransform(TextureBrush& b, REAL angle, MatrixOrder order = MatrixOrderPrepend);
Status ResetTransform(LinearGradientBrush& b);
Status ResetTransform(PathGradientBrush& b);
Status ResetTransform(TextureBrush& b);

// --- text ---
// The tab stops (none when the format has none).
std::vector<REAL> GetTabStops(const StringFormat& format, REAL* firstOffset);
// Gives `to` the flags, alignments, trimming, hotkey prefix and tab stops of `from`.
void CopyStringFormat(const StringFormat& from, StringFormat& to);

}  // namespace Gdiplus
