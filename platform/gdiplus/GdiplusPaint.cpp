// Brushes and pens.
#include "platform/gdiplus/Gdiplus.h"

namespace Gdiplus {

// ============================================================================================
// Brush
// ============================================================================================

Brush::~Brush() {
  if (m_native) GdipDeleteBrush(m_native);
}

// Hands over a new native brush that the caller must wrap or delete; null when there is no native
// brush or the library refuses the copy.
GpBrush* Brush::CloneNative() const {
  GpBrush* clone = nullptr;
  if (!m_native || Set(GdipCloneBrush(m_native, &clone)) != Ok) return nullptr;
  return clone;
}

// Wrap sees only the native type. State kept in the wrapper, such as a hatch style painted as a
// texture or a path gradient's boundary, is carried over by the Clone of those classes.
Brush* Brush::Clone() const { return Wrap(CloneNative()); }

BrushType Brush::GetType() const { return static_cast<BrushType>(Read<INT>(GdipGetBrushType, BrushTypeSolidColor)); }

// Takes ownership of native: the wrapper returned deletes it in ~Brush. If the type query fails,
// type keeps its initial value and the result is a SolidBrush, as it is for a type not listed.
Brush* Brush::Wrap(GpBrush* native) {
  if (!native) return nullptr;
  INT type = BrushTypeSolidColor;
  GdipGetBrushType(native, &type);
  switch (type) {
    case BrushTypeHatchFill: return new HatchBrush(native);
    case BrushTypeTextureFill: return new TextureBrush(native);
    case BrushTypePathGradient: return new PathGradientBrush(native);
    case BrushTypeLinearGradient: return new LinearGradientBrush(native);
    default: return new SolidBrush(native);
  }
}

SolidBrush::SolidBrush(ARGB colour) { Set(GdipCreateSolidFill(colour, &m_native)); }
Brush* SolidBrush::Clone() const {
  GpBrush* clone = CloneNative();
  return clone ? new SolidBrush(clone) : nullptr;
}
Status SolidBrush::GetColor(ARGB* colour) const { return Set(GdipGetSolidFillColor(m_native, colour)); }
Status SolidBrush::SetColor(ARGB colour) { return Set(GdipSetSolidFillColor(m_native, colour)); }

namespace {
// The 8 x 8 cells of the hatch styles we paint ourselves: one byte per row from the top, bit 7
// the leftmost pixel, a set bit in the fore colour.
struct HatchCell {
  INT style;
  BYTE rows[8];
};
// In the last entry, rows 0 to 3 are 0xF0, so the left four pixels take the fore colour; rows 4 to
// 7 are 0x0F, so the right four do. A style found here is painted as a texture, and any other goes
// to the library's own hatch brush.
constexpr HatchCell kHatchCells[] = {
    {0, {0xFF, 0, 0, 0, 0, 0, 0, 0}},                                  // horizontal
    {1, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},             // vertical
    {2, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},             // forward diagonal
    {3, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},             // backward diagonal
    {4, {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},             // cross
    {5, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},             // diagonal cross
    {50, {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}},            // large checkerboard
};
}  // namespace

HatchBrush::HatchBrush(INT style, ARGB fore, ARGB back) {
  for (const HatchCell& cell : kHatchCells) {
    if (cell.style != style) continue;
    Bitmap tile(8, 8, PixelFormat32bppARGB);
    // 0x80 >> x picks the bit of column x. For style 2, row 2 is 0x20, which equals 0x80 >> 2, so
    // only pixel (2, 2) of that row gets the fore colour.
    for (INT y = 0; y < 8; ++y)
      for (INT x = 0; x < 8; ++x) tile.SetPixel(x, y, (cell.rows[y] & (0x80 >> x)) ? fore : back);
    // The native brush is a texture and knows nothing of hatches, so the style and colours are
    // remembered here for the getters and for Clone.
    m_patternStyle = style;
    m_fore = fore;
    m_back = back;
    // tile is destroyed on return, so this relies on the texture holding its own copy of the
    // pixels.
    Set(GdipCreateTexture(tile.Native(), WrapModeTile, &m_native));
    return;
  }
  Set(GdipCreateHatchBrush(style, fore, back, &m_native));
}
Brush* HatchBrush::Clone() const {
  // Built again from the remembered values: a copy of the native texture alone would lose the
  // style and both colours. A negative m_patternStyle marks a brush that the library hatches
  // itself.
  if (m_patternStyle >= 0) return new HatchBrush(m_patternStyle, m_fore, m_back);
  GpBrush* clone = CloneNative();
  return clone ? new HatchBrush(clone) : nullptr;
}
INT HatchBrush::GetHatchStyle() const {
  if (m_patternStyle >= 0) return m_patternStyle;
  INT style = 0;
  Set(GdipGetHatchStyle(m_native, &style));
  return style;
}
// For a style painted here the answer comes from the wrapper: colour must not be null, and the
// last recorded status is left unchanged. GetBackgroundColor works the same way.
Status HatchBrush::GetForegroundColor(ARGB* colour) const {
  if (m_patternStyle < 0) return Set(GdipGetHatchForegroundColor(m_native, colour));
  *colour = m_fore;
  return Ok;
}
Status HatchBrush::GetBackgroundColor(ARGB* colour) const {
  if (m_patternStyle < 0) return Set(GdipGetHatchBackgroundColor(m_native, colour));
  *colour = m_back;
  return Ok;
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, ARGB c1, ARGB c2, REAL angle, BOOL isAngleScalable) {
  Set(GdipCreateLineBrushFromRectWithAngle(&rect, c1, c2, angle, isAngleScalable, WrapModeTile, &m_native));
}
Brush* LinearGradientBrush::Clone() const {
  GpBrush* clone = CloneNative();
  return clone ? new LinearGradientBrush(clone) : nullptr;
}
// two must have room for two colours, the start and the end.
Status LinearGradientBrush::GetLinearColors(ARGB* two) const { return Set(GdipGetLineColors(m_native, two)); }
Status LinearGradientBrush::GetRectangle(RectF* rect) const { return Set(GdipGetLineRect(m_native, rect)); }
Status LinearGradientBrush::SetWrapMode(INT wrap) { return Set(GdipSetLineWrapMode(m_native, wrap)); }
INT LinearGradientBrush::GetWrapMode() const { return Read<INT>(GdipGetLineWrapMode, WrapModeTile); }
// order matters once a transform is set. With a translation of 10 in place, scaling by 2 maps x to
// 2x + 10 when prepended and to 2x + 20 when appended.
Status LinearGradientBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  return Set(GdipScaleLineTransform(m_native, sx, sy, order));
}
Status LinearGradientBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return Set(GdipTranslateLineTransform(m_native, dx, dy, order));
}
Status LinearGradientBrush::GetTransform(Matrix* matrix) const {
  return Set(GdipGetLineTransform(m_native, matrix ? matrix->Native() : nullptr));
}

TextureBrush::TextureBrush(const Image* image, WrapMode wrap) {
  Set(GdipCreateTexture(image ? image->Native() : nullptr, wrap, &m_native));
}
Brush* TextureBrush::Clone() const {
  GpBrush* clone = CloneNative();
  return clone ? new TextureBrush(clone) : nullptr;
}
Image* TextureBrush::GetImage() const {
  GpImage* image = nullptr;
  if (Set(GdipGetTextureImage(m_native, &image)) != Ok || !image) return nullptr;
  // The Bitmap takes over the handle and disposes it in ~Image; the caller owns the Bitmap.
  return new Bitmap(image);
}
INT TextureBrush::GetWrapMode() const { return Read<INT>(GdipGetTextureWrapMode, WrapModeTile); }
Status TextureBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  return Set(GdipScaleTextureTransform(m_native, sx, sy, order));
}
Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return Set(GdipTranslateTextureTransform(m_native, dx, dy, order));
}
Status TextureBrush::GetTransform(Matrix* matrix) const {
  return Set(GdipGetTextureTransform(m_native, matrix ? matrix->Native() : nullptr));
}

// ============================================================================================
// Pen
// ============================================================================================

Pen::Pen(ARGB colour, REAL width, Unit unit) { Set(GdipCreatePen1(colour, width, unit, &m_native)); }
Pen::Pen(const Brush* brush, REAL width) {
  Set(GdipCreatePen2(brush ? brush->Native() : nullptr, width, UnitWorld, &m_native));
}
Pen::~Pen() {
  if (m_native) GdipDeletePen(m_native);
}
Pen* Pen::Clone() const {
  GpPen* clone = nullptr;
  if (!m_native || Set(GdipClonePen(m_native, &clone)) != Ok) return nullptr;
  Pen* pen = new Pen(clone);
  // m_join is kept in the wrapper, where GdipClonePen cannot copy it.
  pen->m_join = m_join;
  return pen;
}
Status Pen::SetWidth(REAL width) { return Set(GdipSetPenWidth(m_native, width)); }
REAL Pen::GetWidth() const { return Read<REAL>(GdipGetPenWidth, 0); }
Status Pen::GetColor(ARGB* colour) const {
  // A pen filled with a gradient, hatch or texture has no single colour. GetPenType gives
  // PenTypeUnknown when its query fails, so that case ends in WrongState too.
  if (GetPenType() != PenTypeSolidColor) return Set(WrongState);
  return Set(GdipGetPenColor(m_native, colour));
}
Status Pen::SetColor(ARGB colour) { return Set(GdipSetPenColor(m_native, colour)); }
PenType Pen::GetPenType() const {
  INT type = PenTypeSolidColor;
  if (Set(GdipGetPenFillType(m_native, &type)) != Ok) return PenTypeUnknown;
  return static_cast<PenType>(type);
}
Brush* Pen::GetBrush() const {
  GpBrush* fill = nullptr;
  if (Set(GdipGetPenBrushFill(m_native, &fill)) != Ok || !fill) return nullptr;
  // libgdiplus hands out the pen's own brush: give the caller a copy of it.
  GpBrush* copy = nullptr;
  // Without the copy, the wrapper's destructor would delete the brush the pen is still using. Wrap
  // then takes ownership of the copy and picks the class from its type.
  if (Set(GdipCloneBrush(fill, &copy)) != Ok) return nullptr;
  return Brush::Wrap(copy);
}
Status Pen::SetBrush(const Brush* brush) { return Set(GdipSetPenBrushFill(m_native, brush ? brush->Native() : nullptr)); }
Status Pen::SetDashStyle(INT style) { return Set(GdipSetPenDashStyle(m_native, style)); }
INT Pen::GetDashStyle() const { return Read<INT>(GdipGetPenDashStyle, DashStyleSolid); }
// Dash and gap lengths are multiples of the pen width: {3, 1} on a pen of width 2 draws 6 units
// and skips 2.
Status Pen::SetDashPattern(const REAL* dashes, INT count) { return Set(GdipSetPenDashArray(m_native, dashes, count)); }
Status Pen::SetDashCap(INT cap) { return Set(GdipSetPenDashCap197819(m_native, cap)); }
Status Pen::SetStartCap(INT cap) { return Set(GdipSetPenStartCap(m_native, cap)); }
Status Pen::SetEndCap(INT cap) { return Set(GdipSetPenEndCap(m_native, cap)); }
// All three setters run whatever the earlier ones return; the status handed back is that of the
// dash cap.
Status Pen::SetLineCap(INT start, INT end, INT dash) {
  SetStartCap(start);
  SetEndCap(end);
  return SetDashCap(dash);
}
INT Pen::GetStartCap() const { return Read<INT>(GdipGetPenStartCap, LineCapFlat); }
INT Pen::GetEndCap() const { return Read<INT>(GdipGetPenEndCap, LineCapFlat); }
Status Pen::SetLineJoin(INT join) {
  // Stored before the library is asked, so m_join holds the requested join whatever status comes
  // back.
  m_join = join;
  return Set(GdipSetPenLineJoin(m_native, join));
}
Status Pen::SetAlignment(INT alignment) { return Set(GdipSetPenMode(m_native, alignment)); }

}  // namespace Gdiplus
