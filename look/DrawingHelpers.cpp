/*
 * Wraps GDI+ for drawing code: guards change the state of a Graphics and put it back, an offscreen
 * surface holds a rendered picture, and free functions draw text, shapes and images or calculate
 * with rectangles, points and colours. The text functions pass from font name to family to font
 * and end in DrawAlignedText; the shape functions build a path, then stroke or fill it. Only the
 * guards and the surface keep state between calls. StartupGdiplus has to run before any GDI+
 * object is made, and a null Graphics draws nothing.
 */
#include "look/DrawingHelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Gdiplus;

namespace {
constexpr float kEpsilon = 1.1920929e-7f;  // 2^-23
}  // namespace

void StartupGdiplus() { Gdiplus::Startup(); }
void ShutdownGdiplus() { Gdiplus::Shutdown(); }

// ============================================================================================
// Scope guards
// ============================================================================================

CSmoothingOnScope::CSmoothingOnScope(Graphics* graphics, bool clearType)
    : CSmoothingOnScope(graphics, SmoothingModeHighQuality,
                        clearType ? TextRenderingHintClearTypeGridFit : TextRenderingHintAntiAlias) {}

// Both public guards end here with their own pair of modes. Guards on one Graphics must end in the
// reverse order of their making, since each puts back what it found.
CSmoothingOnScope::CSmoothingOnScope(Graphics* graphics, int smoothing, int hint)
    : m_graphics(graphics), m_savedSmoothing(-1), m_savedHint(0) {
  if (!m_graphics) return;
  m_savedSmoothing = m_graphics->GetSmoothingMode();
  m_savedHint = m_graphics->GetTextRenderingHint();
  m_graphics->SetSmoothingMode(smoothing);
  m_graphics->SetTextRenderingHint(hint);
}

// Also serves CSmoothingOffScope, which adds no state of its own. The Graphics must outlive the
// guard, because it is used once more here.
CSmoothingOnScope::~CSmoothingOnScope() {
  if (!m_graphics) return;
  m_graphics->SetSmoothingMode(m_savedSmoothing);
  m_graphics->SetTextRenderingHint(m_savedHint);
}

CSmoothingOffScope::CSmoothingOffScope(Graphics* graphics, bool clearType)
    : CSmoothingOnScope(graphics, SmoothingModeNone,
                        clearType ? TextRenderingHintClearTypeGridFit : TextRenderingHintSystemDefault) {}

// Each constructor calls this before its SetClip; the other way round, the destructor would put
// back the combined clip instead of the caller's. The region is made even without a Graphics, and
// the destructor frees it in both cases.
void CClipScope::SaveClip() {
  m_saved = new Region();
  if (m_graphics) m_graphics->GetClip(m_saved);
}

CClipScope::CClipScope(Graphics* graphics, const RectF& rect, CombineMode mode) : m_graphics(graphics) {
  SaveClip();
  if (m_graphics) m_graphics->SetClip(rect, mode);
}
CClipScope::CClipScope(Graphics* graphics, const GraphicsPath* path, CombineMode mode) : m_graphics(graphics) {
  SaveClip();
  if (m_graphics) m_graphics->SetClip(path, mode);
}
CClipScope::CClipScope(Graphics* graphics, const Region* region, CombineMode mode) : m_graphics(graphics) {
  SaveClip();
  if (m_graphics) m_graphics->SetClip(region, mode);
}
CClipScope::~CClipScope() {
  // Replace, whatever mode the constructor combined with: the saved region is the whole former
  // clip, and intersecting with it could not widen the clip again.
  if (m_graphics) m_graphics->SetClip(m_saved, CombineModeReplace);
  delete m_saved;
}

// ============================================================================================
// Offscreen surface
// ============================================================================================

void COffscreenBitmap::SetSize(int width, int height) {
  // An unchanged size keeps the surface and its pixels, so a view may call this before every paint
  // without having to render again.
  if (width == m_width && height == m_height) return;
  m_width = width;
  m_height = height;
  Release();
}

// Overwrites both pointers, so the callers make sure that no surface exists: GetGraphics releases
// first, DrawTo comes here only without a bitmap.
void COffscreenBitmap::Make() {
  m_bitmap = new Bitmap(m_width, m_height, PixelFormat32bppPARGB);
  m_graphics = new Graphics(m_bitmap);
}

// Each call with a size throws away what was drawn before, so it suits the start of a rendering;
// GetCurrentGraphics reaches the surface without replacing it.
Graphics* COffscreenBitmap::GetGraphics() {
  // A fresh surface replaces the one before, which is freed.
  if (m_width != 0 && m_height != 0) {
    Release();
    Make();
  }
  return m_graphics;
}

bool COffscreenBitmap::DrawTo(Graphics* graphics, const CIntRect* clip) {
  if (m_width == 0 || m_height == 0) return true;
  // The new surface holds no picture yet, so nothing is copied. After false the caller renders
  // through GetCurrentGraphics and calls again; GetGraphics would work too, but makes the surface
  // a second time.
  if (!m_bitmap) {
    Make();
    return false;
  }
  if (!graphics) return true;
  // The clip is cut to the surface, and the same numbers serve as source and target, so the part
  // lands where it lies in the whole. With a surface of 100 x 50 and the clip (-10, 20, 60, 40),
  // dx = 0, dw = min(100, 50) - 0 = 50, dy = 20 and dh = min(50, 60) - 20 = 30.
  if (clip) {
    const int dx = std::max(clip->x, 0);
    const int dw = std::min(m_width, clip->x + clip->width) - dx;
    const int dy = std::max(clip->y, 0);
    const int dh = std::min(m_height, clip->y + clip->height) - dy;
    if (dw < 1 || dh < 1) return true;
    graphics->DrawImage(m_bitmap, RectF(dx, dy, dw, dh), dx, dy, dw, dh, UnitPixel);
  } else {
    graphics->DrawImage(m_bitmap, 0, 0);
  }
  return true;
}

void COffscreenBitmap::Release() {
  // The graphics goes first, because it draws on the bitmap. The pointers are cleared so that a
  // second Release, such as the destructor's, does nothing and DrawTo sees that a surface is
  // needed.
  delete m_graphics;
  m_graphics = nullptr;
  delete m_bitmap;
  m_bitmap = nullptr;
}

// ============================================================================================
// Text
// ============================================================================================

void SetTabStopWidth(StringFormat* format, const Font* font, int n) {
  if (!format || !font) return;
  // The stop is measured in ems, in the font's own unit: n = 4 with a font of size 12 gives 48.
  const REAL stop = static_cast<REAL>(n) * font->GetSize();
  format->SetTabStops(0, 1, &stop);
}

namespace {
// Draws the text in one colour at a point or in a rectangle (`where`), aligned both ways, with a
// tab stop every four em.
template <class Where>
void DrawAlignedText(Graphics& graphics, const Where& where, const CString& text, const Font* font, ARGB colour,
                     StringFormat& format, int hAlign, int vAlign) {
  format.SetAlignment(hAlign);
  format.SetLineAlignment(vAlign);
  SetTabStopWidth(&format, font, 4);
  SolidBrush brush(colour);
  const std::u16string wide = AnsiToWide(text.GetString(), text.GetLength());
  // The length counts UTF-16 units of the converted text, which need not equal the length of the
  // CString.
  graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), font, where, &format, &brush);
}
}  // namespace

void DrawTextInRect(Graphics* graphics, const RectF& rect, const CString& text, const Font* font, ARGB colour,
                    int hAlign, int vAlign, bool wrap) {
  // A rectangle without a real extent is refused here, since GDI+ takes a layout width or height
  // of 0 as no limit and would draw the text anyway.
  if (!graphics || rect.Width <= kEpsilon || rect.Height <= kEpsilon || text.IsEmpty() || !font) return;
  StringFormat format(wrap ? 0 : StringFormatFlagsNoWrap);
  DrawAlignedText(*graphics, rect, text, font, colour, format, hAlign, vAlign);
}

void DrawTextAt(Graphics* graphics, const PointF& point, const CString& text, const Font* font, ARGB colour,
                int hAlign, int vAlign) {
  if (!graphics || !font) return;
  StringFormat format;
  DrawAlignedText(*graphics, point, text, font, colour, format, hAlign, vAlign);
}

void DrawTextWithFamily(Graphics* graphics, const PointF& point, const CString& text, const FontFamily* family,
                        float emSize, int style, ARGB colour, int hAlign, int vAlign) {
  // UnitPixel makes emSize a size in pixels, independent of the resolution of the Graphics. The
  // font lives only for this call.
  Font font(family, emSize, style, UnitPixel);
  if (!font.IsAvailable()) return;
  DrawTextAt(graphics, point, text, &font, colour, hAlign, vAlign);
}

void DrawTextWithFontNameW(Graphics* graphics, const PointF& point, const CString& text, const char16_t* familyName,
                           float emSize, int style, ARGB colour, int hAlign, int vAlign) {
  FontFamily family(familyName);
  // No other family is substituted: when the name yields none, nothing is drawn.
  if (!family.IsAvailable()) return;
  DrawTextWithFamily(graphics, point, text, &family, emSize, style, colour, hAlign, vAlign);
}

void DrawTextWithFontName(Graphics* graphics, const PointF& point, const CString& text, const CString& familyName,
                          float emSize, int style, ARGB colour, int hAlign, int vAlign) {
  const std::u16string name = AnsiToWide(familyName.GetString(), familyName.GetLength());
  DrawTextWithFontNameW(graphics, point, text, name.c_str(), emSize, style, colour, hAlign, vAlign);
}

RectF MeasureTextInWidth(Graphics* graphics, const CString& text, const Font* font, float width) {
  RectF bounds;
  if (!graphics || !font || !font->IsAvailable()) return bounds;
  const std::u16string wide = AnsiToWide(text.GetString(), text.GetLength());
  // The height of 1000000 leaves the width as the only practical limit, so the text wraps at
  // `width` and the returned height tells how much room the lines take. On failure a fresh RectF
  // is returned, not what the call may have left in `bounds`.
  if (graphics->MeasureString(wide.c_str(), static_cast<INT>(wide.size()), font, RectF(0, 0, width, 1000000), nullptr,
                              &bounds) != Ok)
    return RectF();
  return bounds;
}

RectF MeasureTextWithFamily(Graphics* graphics, const CString& text, const FontFamily* family, float emSize, int style,
                            float width) {
  Font font(family, emSize, style, UnitPixel);
  return MeasureTextInWidth(graphics, text, &font, width);
}

RectF MeasureTextWithFontName(Graphics* graphics, const CString& text, const char16_t* familyName, float emSize,
                              int style, float width) {
  // The family is not tested here; a font that could not be made from it is caught in
  // MeasureTextInWidth, which returns an empty rectangle.
  FontFamily family(familyName);
  return MeasureTextWithFamily(graphics, text, &family, emSize, style, width);
}

// ============================================================================================
// Shapes
// ============================================================================================

void AddRoundRectToPath(GraphicsPath* path, const RectF& rect, float tl, float tr, float br, float bl) {
  if (!path) return;
  // The order matters, as each corner may hand on a value it has just taken: (8, -1, 0, -1)
  // becomes (8, 8, 0, 0). It must also come before the clamp, which would turn -1 into a square
  // corner.
  if (tr < 0) tr = tl;
  if (br < 0) br = tr;
  if (bl < 0) bl = br;
  // A size is the full width of the arc's square, twice the radius, so the shorter side is the
  // largest that fits: 30 in a 40 x 20 rectangle becomes 20, which gives ends of radius 10.
  auto clamp = [&rect](float s) { return std::max(std::min({s, rect.Height, rect.Width}), 0.0f); };
  tl = clamp(tl);
  tr = clamp(tr);
  br = clamp(br);
  bl = clamp(bl);
  const float x = rect.X, y = rect.Y, r = rect.X + rect.Width, b = rect.Y + rect.Height;
  // The outline runs clockwise on screen from the top-left corner. Arcs need no edges between
  // them, because GDI+ joins the parts of an open figure with straight lines. A corner of size 1
  // or less is drawn as a line that ends in the sharp corner.
  if (tl > 1)
    path->AddArc(x, y, tl, tl, 180, 90);
  else
    path->AddLine(x, b - bl, x, y);
  if (tr > 1)
    path->AddArc(r - tr, y, tr, tr, 270, 90);
  else
    path->AddLine(x + tl, y, r, y);
  if (br > 1)
    path->AddArc(r - br, b - br, br, br, 0, 90);
  else
    path->AddLine(r, y + tr, r, b);
  if (bl > 1)
    path->AddArc(x, b - bl, bl, bl, 90, 90);
  else
    path->AddLine(r - br, b, x, b);
  // Draws the last stretch back to the first corner and joins the ends, so that a pen shows no gap
  // there.
  path->CloseFigure();
}

void DrawRoundRect(Graphics* graphics, const Pen* pen, const RectF& rect, float tl, float tr, float br, float bl) {
  if (!graphics) return;
  GraphicsPath path(FillModeAlternate);
  AddRoundRectToPath(&path, rect, tl, tr, br, bl);
  graphics->DrawPath(pen, &path);
}

void FillRoundRect(Graphics* graphics, const Brush* brush, const RectF& rect, float tl, float tr, float br, float bl) {
  if (!graphics) return;
  GraphicsPath path(FillModeAlternate);
  AddRoundRectToPath(&path, rect, tl, tr, br, bl);
  graphics->FillPath(brush, &path);
}

std::unique_ptr<Pen> CreateRoundPen(ARGB colour, float width) {
  auto pen = std::make_unique<Pen>(colour, width);
  pen->SetStartCap(LineCapRound);
  pen->SetEndCap(LineCapRound);
  pen->SetLineJoin(LineJoinRound);
  return pen;
}

// The caller owns the returned pen and must delete it.
Pen* CreateStripedPen(ARGB background, ARGB stripes, float textureScale, float width) {
  Bitmap texture(10, 10, PixelFormat32bppARGB);
  {
    // The inner block ends the Graphics before the bitmap is read as a texture.
    Graphics g(&texture);
    g.Clear(background);
    Pen stripe(stripes, 4);
    // The three lines run at 45 degrees and lie 10 pixels apart, the width of the tile, so the
    // stripes continue from tile to tile. Their ends lie outside the bitmap, which keeps them out
    // of the pattern.
    g.DrawLine(&stripe, -12, -2, 2, 12);
    g.DrawLine(&stripe, -2, -2, 12, 12);
    g.DrawLine(&stripe, 8, -2, 22, 12);
  }
  TextureBrush brush(&texture);
  brush.ScaleTransform(textureScale, textureScale);
  return new Pen(&brush, width);
}

void DrawRoundRectUniform(Graphics* graphics, const Pen* pen, const RectF& rect, float size) {
  // The last size must be 0 and not left out: the default of -1 would copy the bottom-right
  // corner's size.
  DrawRoundRect(graphics, pen, rect, size, size, size, 0);
}

void FillRoundRectUniform(Graphics* graphics, const Brush* brush, const RectF& rect, float size) {
  FillRoundRect(graphics, brush, rect, size, size, size, 0);
}

// `head` is the part of the length that the head takes, `shaft` the part of the breadth that the
// shaft takes, both from 0 to 1. The points are first set out from (0, 0), pointing right or down.
// For direction 4 in 100 x 40 with head 0.4 and shaft 0.5, m = 20, the head starts at x = 60, the
// shaft spans y = 10 to 30 and the tip is (100, 20).
void AddArrowToPath(GraphicsPath* path, const RectF& rect, int direction, float head, float shaft) {
  if (!path) return;
  const float w = rect.Width, h = rect.Height;
  PointF p[7];
  if (direction == 1 || direction == 4) {
    const float m = h * 0.5f;
    p[0] = {0, (1 - shaft) * m};
    p[1] = {(1 - head) * w, (1 - shaft) * m};
    p[2] = {(1 - head) * w, 0};
    p[3] = {w, m};
    p[4] = {(1 - head) * w, h};
    p[5] = {(1 - head) * w, (1 + shaft) * m};
    p[6] = {0, (1 + shaft) * m};
  } else {
    const float m = w * 0.5f;
    p[0] = {(1 - shaft) * m, 0};
    p[1] = {(1 - shaft) * m, (1 - head) * h};
    p[2] = {0, (1 - head) * h};
    p[3] = {m, h};
    p[4] = {w, (1 - head) * h};
    p[5] = {(1 + shaft) * m, (1 - head) * h};
    p[6] = {(1 + shaft) * m, 0};
  }
  for (PointF& q : p) {
    // Left and up are the right and down arrows turned by half a turn within the rectangle: the
    // tip (100, 20) of a 100 x 40 arrow moves to (0, 20). Other directions only get the
    // rectangle's origin added.
    if (direction == 1 || direction == 2)
      q = {rect.X + w - q.X, rect.Y + h - q.Y};
    else
      q = {rect.X + q.X, rect.Y + q.Y};
  }
  // Keeps the arrow apart from a figure the caller may have left open in the path; AddLines would
  // otherwise join the two.
  path->StartFigure();
  path->AddLines(p, 7);
  path->CloseFigure();
}

void FillArrow(Graphics* graphics, const Brush* brush, const RectF& rect, int direction, float head, float shaft) {
  if (!graphics) return;
  GraphicsPath path;
  AddArrowToPath(&path, rect, direction, head, shaft);
  graphics->FillPath(brush, &path);
}

void ClearRectTransparent(Graphics* graphics, const RectF& rect) {
  if (!graphics) return;
  const INT saved = graphics->GetCompositingMode();
  // Source copy writes the brush's zero alpha into the pixels. In the usual blending mode a fully
  // transparent brush would change nothing.
  graphics->SetCompositingMode(CompositingModeSourceCopy);
  SolidBrush brush(0x00FFFFFF);
  graphics->FillRectangle(&brush, rect);
  graphics->SetCompositingMode(saved);
}

void DrawImageFaded(Graphics* graphics, const Image* image, float x, float y, float opacity, float desaturation) {
  if (!graphics || !image || opacity <= 0) return;
  // The common case skips the colour matrix.
  if (opacity >= 1 && desaturation <= 0) {
    graphics->DrawImage(image, x, y);
    return;
  }
  const float s = std::clamp(desaturation, 0.0f, 1.0f);
  // Each channel keeps c of itself and takes k of the other two. As c + 2k = 1, greys keep their
  // brightness. Desaturation 0 gives c = 1, k = 0 (no change); 0.5 gives 0.5 and 0.25; 1 gives 1/3
  // for both, the plain average of the channels.
  const float c = 1 / (2 * s + 1);
  const float k = s * c;
  ColorMatrix m = {{{c, k, k, 0, 0}, {k, c, k, 0, 0}, {k, k, c, 0, 0}, {0, 0, 0, std::min(opacity, 1.0f), 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attributes;
  attributes.SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
  const REAL w = static_cast<REAL>(image->GetWidth()), h = static_cast<REAL>(image->GetHeight());
  graphics->DrawImage(image, RectF(x, y, w, h), 0, 0, w, h, UnitPixel, &attributes);
}

// ============================================================================================
// Geometry
// ============================================================================================

RectF AlignRectInRect(const RectF& size, const RectF& area, int horizontal, int vertical) {
  // Only the width and height of `size` count, its position is ignored. Centring a width of 20 in
  // an area at X = 10 of width 100 gives 10 + 80 * 0.5 = 50; a size larger than the area sticks
  // out equally on both sides.
  RectF r(area.X, area.Y, size.Width, size.Height);
  if (horizontal == 2)
    r.X = area.X + area.Width - size.Width;
  else if (horizontal != 0)
    r.X = area.X + (area.Width - size.Width) * 0.5f;
  if (vertical == 2)
    r.Y = area.Y + area.Height - size.Height;
  else if (vertical != 0)
    r.Y = area.Y + (area.Height - size.Height) * 0.5f;
  return r;
}

namespace {
// One side of a rectangle: a negative length goes the other way from its start.
template <class T>
void NormalizeSpan(T& start, T& length) {
  if (length < 0) {
    // The start moves before the length changes sign: start 10 with length -4 becomes start 6 with
    // length 4.
    start += length;
    length = -length;
  }
}
}  // namespace

CIntRect NormalizeRect(const CIntRect& r) {
  CIntRect n = r;
  NormalizeSpan(n.x, n.width);
  NormalizeSpan(n.y, n.height);
  return n;
}

RectF NormalizeRectF(const RectF& r) {
  RectF n = r;
  NormalizeSpan(n.X, n.Width);
  NormalizeSpan(n.Y, n.Height);
  return n;
}

CIntRect UnionRect(const CIntRect& a, const CIntRect& b) {
  // Without these two tests a default rectangle would pull the union to (0, 0). Sizes are taken as
  // not negative; NormalizeRect brings others into that form. (0, 0, 10, 10) and (20, 5, 10, 10)
  // give (0, 0, 30, 15).
  if (a.width == 0 && a.height == 0) return b;
  if (b.width == 0 && b.height == 0) return a;
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

RectF GrownRectF(const RectF& rect, float by) {
  return RectF(rect.X - by, rect.Y - by, rect.Width + 2 * by, rect.Height + 2 * by);
}

RectF UnionRectF(const RectF& a, const RectF& b) {
  // Only a rectangle of no size at all gives way: a line's bounds (no width or no height) count.
  if (a.Width == 0 && a.Height == 0) return b;
  if (b.Width == 0 && b.Height == 0) return a;
  RectF c;
  RectF::Union(c, a, b);
  return c;
}

// Unlike in UnionRectF, an empty rectangle counts here with its position, so a default one adds
// the origin. To gather points, start from a rectangle of no size at the first point.
RectF UnionRectPoint(const RectF& r, const PointF& p) {
  const float x = std::min(r.X, p.X), y = std::min(r.Y, p.Y);
  return {x, y, std::max(r.GetRight(), p.X) - x, std::max(r.GetBottom(), p.Y) - y};
}

RectF BoundingRectOfPoints(const std::vector<PointF>& points) {
  if (points.empty()) return RectF();
  // Starting from the first point and not from zero keeps the origin out of the result. A single
  // point gives a rectangle of no size at that point.
  float x0 = points[0].X, y0 = points[0].Y, x1 = x0, y1 = y0;
  for (const PointF& p : points) {
    x0 = std::min(x0, p.X);
    y0 = std::min(y0, p.Y);
    x1 = std::max(x1, p.X);
    y1 = std::max(y1, p.Y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool PointInPolygon(const PointF& point, const std::vector<PointF>& polygon) {
  if (polygon.size() < 3) return false;
  bool inside = false;
  // Starting with the last point includes the edge that closes the polygon, so the first point
  // need not be repeated at the end.
  PointF previous = polygon.back();
  for (const PointF& c : polygon) {
    // Counts the edges crossed by a ray going right from the point; an odd number means inside. An
    // edge counts only when its ends lie on different sides of the ray, so a horizontal edge never
    // reaches the division by zero height, and a corner shared by two edges is not counted twice
    // on the way through. For (5, 5) in the square from (0, 0) to (10, 10), only the edge at x =
    // 10 counts.
    if ((point.Y < c.Y) != (point.Y < previous.Y) &&
        point.X < (point.Y - c.Y) * (previous.X - c.X) / (previous.Y - c.Y) + c.X)
      inside = !inside;
    previous = c;
  }
  return inside;
}

PointF ScalePointF(const PointF& p, float factor) { return {p.X * factor, p.Y * factor}; }

void ScalePoints(std::vector<PointF>& points, float factor) {
  for (PointF& p : points) p = ScalePointF(p, factor);
}

RectF ScaleRectF(const RectF& r, float factor, bool scaleOrigin) {
  RectF s = r;
  s.Width *= factor;
  s.Height *= factor;
  // Without scaleOrigin the top-left corner stays: (10, 20, 30, 40) by 2 becomes (10, 20, 60, 80),
  // with it (20, 40, 60, 80).
  if (scaleOrigin) {
    s.X *= factor;
    s.Y *= factor;
  }
  return s;
}

// ============================================================================================
// Colour
// ============================================================================================

ARGB AhsvToArgb(float hue, int saturation, int value, int alpha) {
  // The hue is brought into 0..360 in whole turns. 360 itself stays and gives the same red as 0 in
  // the last branch.
  float h = hue;
  while (h < 0) h += 360;
  while (h > 360) h -= 360;
  const float v = static_cast<float>(value) / 255, g = static_cast<float>(saturation) / 255, n = 1 - g;
  float r = 0, gr = 0, b = 0;
  // Each third of the circle blends two primaries while the third one stays 0. Hue 30 gives r =
  // min(1, 90 / 60) = 1 and gr = 0.5, which at full saturation and value becomes 255, 127, 0.
  if (h < 120) {
    r = std::min(1.0f, (120 - h) / 60);
    gr = std::min(1.0f, h / 60);
  } else if (h < 240) {
    gr = std::min(1.0f, (240 - h) / 60);
    b = std::min(1.0f, (h - 120) / 60);
  } else {
    r = std::min(1.0f, (h - 240) / 60);
    b = std::min(1.0f, (360 - h) / 60);
  }
  // Low saturation mixes in white through n, then v darkens the result. The fraction is cut off,
  // not rounded, so a colour taken through ArgbToAhsv and back may differ slightly. The mask does
  // not clamp: saturation and value have to be within 0..255.
  auto channel = [&](float f) { return static_cast<ARGB>(static_cast<int>((f * g + n) * v * 255)) & 0xFF; };
  return (static_cast<ARGB>(alpha) & 0xFF) << 24 | channel(r) << 16 | channel(gr) << 8 | channel(b);
}

CAhsv ArgbToAhsv(ARGB colour) {
  const double r = ((colour >> 16) & 0xFF) / 255.0, g = ((colour >> 8) & 0xFF) / 255.0, b = (colour & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  // Black would divide by zero here, and a grey (d = 0) in the hue below; both keep hue 0 and
  // saturation 0.
  const double s = mx == 0 ? 0 : d / mx;
  double h = 0;
  if (d != 0) {
    // The strongest channel picks the sector and the other two the offset from it, in units of 60
    // degrees. For 0xFF00FF80 green leads, so h = 2 + 128 / 255 = 2.50, which makes hue 150. With
    // red leading and more blue than green, h is negative and the loop adds a full turn.
    if (mx == r)
      h = (g - b) / d;
    else if (mx == g)
      h = 2 + (b - r) / d;
    else
      h = 4 + (r - g) / d;
    h *= 60;
    while (h < 0) h += 360;
    while (h > 360) h -= 360;
  }
  return {static_cast<int>(std::round(h)), static_cast<int>(std::round(s * 255)), static_cast<int>(std::round(mx * 255)),
          static_cast<int>(colour >> 24)};
}

ARGB LerpArgb(ARGB a, ARGB b, float t) {
  ARGB out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
    // Alpha is blended like the colours. t is not limited, so the clamp keeps a value outside 0..1
    // from spilling into the neighbouring byte. From 0 to 255 at t = 0.5 gives 127.5, stored as
    // 127.
    const float v = std::clamp(ca + (cb - ca) * t, 0.0f, 255.0f);
    out |= static_cast<ARGB>(v) << shift;
  }
  return out;
}

int GetImageEncoderClsid(const char16_t* mimeType, CLSID* clsid) { return FindImageEncoder(mimeType, clsid); }
