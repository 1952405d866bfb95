// The drawing helpers that everything that draws shares: GDI+ start-up, scope guards that set
// and restore graphics state, an offscreen surface, text drawn and measured with the system's
// fixed conventions, rounded rectangles and arrows, faded images, rectangle and point
// arithmetic, colour conversions (ARGB, alpha-hue-saturation-value, blends) and the lookup of
// an image encoder by MIME type.
//
// Helpers report no failures: the GDI+ objects they use keep their last status.
#pragma once

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/gdiplus/Gdiplus.h"

// --- start-up and shut-down (once per process) ---
void StartupGdiplus();
// Leaves GDI+ running while font objects live (libgdiplus aborts otherwise).
void ShutdownGdiplus();

// --- scope guards ---

// Smoothing high quality and anti-aliased text (ClearType grid-fit with the flag) until the
// guard ends.
class CSmoothingOnScope {
 public:
  CSmoothingOnScope(Gdiplus::Graphics* graphics, bool clearType);
  ~CSmoothingOnScope();
  CSmoothingOnScope(const CSmoothingOnScope&) = delete;
  CSmoothingOnScope& operator=(const CSmoothingOnScope&) = delete;

 protected:
  CSmoothingOnScope(Gdiplus::Graphics* graphics, int smoothing, int hint);
  Gdiplus::Graphics* m_graphics;
  int m_savedSmoothing;
  int m_savedHint;
};

// Smoothing off and the system's text rendering (ClearType grid-fit with the flag) until the
// guard ends.
class CSmoothingOffScope : public CSmoothingOnScope {
 public:
  CSmoothingOffScope(Gdiplus::Graphics* graphics, bool clearType);
};

// The clip combined with a rectangle, path or region until the guard ends.
class CClipScope {
 public:
  CClipScope(Gdiplus::Graphics* graphics, const Gdiplus::RectF& rect, Gdiplus::CombineMode mode = Gdiplus::CombineModeIntersect);
  CClipScope(Gdiplus::Graphics* graphics, const Gdiplus::GraphicsPath* path,
             Gdiplus::CombineMode mode = Gdiplus::CombineModeIntersect);
  CClipScope(Gdiplus::Graphics* graphics, const Gdiplus::Region* region,
             Gdiplus::CombineMode mode = Gdiplus::CombineModeIntersect);
  ~CClipScope();
  CClipScope(const CClipScope&) = delete;
  CClipScope& operator=(const CClipScope&) = delete;

 private:
  void SaveClip();
  Gdiplus::Graphics* m_graphics;
  Gdiplus::Region* m_saved = nullptr;
};

// An integer rectangle in pixels.
struct CIntRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const CIntRect&, const CIntRect&) = default;
};

// A 32-bit premultiplied ARGB surface that a view renders into once and then copies.
class COffscreenBitmap {
 public:
  COffscreenBitmap() = default;
  ~COffscreenBitmap() { Release(); }
  COffscreenBitmap(const COffscreenBitmap&) = delete;
  COffscreenBitmap& operator=(const COffscreenBitmap&) = delete;
  // A new size drops the surface (it is made again on next use).
  void SetSize(int width, int height);
  // With a size, a new surface (freeing the one before) and its graphics; else the current (or null).
  Gdiplus::Graphics* GetGraphics();
  // True when nothing more is to be done; false when the surface was made only now and the
  // caller must render into it and call again.
  bool DrawTo(Gdiplus::Graphics* graphics, const CIntRect* clip = nullptr);
  void Release();
  Gdiplus::Bitmap* GetBitmap() const { return m_bitmap; }
  // The graphics of the surface there is now (null when none was made).
  Gdiplus::Graphics* GetCurrentGraphics() const { return m_graphics; }
  bool HasSurface() const { return m_bitmap != nullptr; }

 private:
  void Make();
  Gdiplus::Bitmap* m_bitmap = nullptr;
  Gdiplus::Graphics* m_graphics = nullptr;
  int m_width = 0;
  int m_height = 0;
};

// --- text ---
void SetTabStopWidth(Gdiplus::StringFormat* format, const Gdiplus::Font* font, int n);
void DrawTextInRect(Gdiplus::Graphics* graphics, const Gdiplus::RectF& rect, const CString& text, const Gdiplus::Font* font,
                    Gdiplus::ARGB colour, int hAlign, int vAlign, bool wrap);
void DrawTextAt(Gdiplus::Graphics* graphics, const Gdiplus::PointF& point, const CString& text, const Gdiplus::Font* font,
                Gdiplus::ARGB colour, int hAlign, int vAlign);
void DrawTextWithFamily(Gdiplus::Graphics* graphics, const Gdiplus::PointF& point, const CString& text,
                        const Gdiplus::FontFamily* family, float emSize, int style, Gdiplus::ARGB colour, int hAlign,
                        int vAlign);
void DrawTextWithFontName(Gdiplus::Graphics* graphics, const Gdiplus::PointF& point, const CString& text,
                          const CString& familyName, float emSize, int style, Gdiplus::ARGB colour, int hAlign,
                          int vAlign);
void DrawTextWithFontNameW(Gdiplus::Graphics* graphics, const Gdiplus::PointF& point, const CString& text,
                           const char16_t* familyName, float emSize, int style, Gdiplus::ARGB colour, int hAlign,
                           int vAlign);
// The bounding box of the text laid out in (0, 0, width, 1000000); zero without a font.
Gdiplus::RectF MeasureTextInWidth(Gdiplus::Graphics* graphics, const CString& text, const Gdiplus::Font* font, float width);
Gdiplus::RectF MeasureTextWithFamily(Gdiplus::Graphics* graphics, const CString& text, const Gdiplus::FontFamily* family,
                                     float emSize, int style, float width);
Gdiplus::RectF MeasureTextWithFontName(Gdiplus::Graphics* graphics, const CString& text, const char16_t* familyName,
                                       float emSize, int style, float width);

// --- shapes ---
// Corner sizes are the sides of the squares that hold each corner's quarter ellipse; a
// negative size takes the previous corner's (top-left, top-right, bottom-right, bottom-left).
void AddRoundRectToPath(Gdiplus::GraphicsPath* path, const Gdiplus::RectF& rect, float topLeft, float topRight = -1,
                        float bottomRight = -1, float bottomLeft = -1);
void DrawRoundRect(Gdiplus::Graphics* graphics, const Gdiplus::Pen* pen, const Gdiplus::RectF& rect, float topLeft,
                   float topRight = -1, float bottomRight = -1, float bottomLeft = -1);
void FillRoundRect(Gdiplus::Graphics* graphics, const Gdiplus::Brush* brush, const Gdiplus::RectF& rect, float topLeft,
                   float topRight = -1, float bottomRight = -1, float bottomLeft = -1);
// A solid pen with round ends and round joins, as the symbols draw their lines.
std::unique_ptr<Gdiplus::Pen> CreateRoundPen(Gdiplus::ARGB colour, float width);
// A pen of `width` filled with a 10 x 10 texture of three diagonal stripes, 4 pixels wide, in the
// stripe colour on the background colour, the texture scaled by `textureScale`.
Gdiplus::Pen* CreateStripedPen(Gdiplus::ARGB background, Gdiplus::ARGB stripes, float textureScale, float width);
// The bottom-left corner stays square.
void DrawRoundRectUniform(Gdiplus::Graphics* graphics, const Gdiplus::Pen* pen, const Gdiplus::RectF& rect, float size);
void FillRoundRectUniform(Gdiplus::Graphics* graphics, const Gdiplus::Brush* brush, const Gdiplus::RectF& rect, float size);
// Direction 1 left, 2 up, 3 down, 4 right.
void AddArrowToPath(Gdiplus::GraphicsPath* path, const Gdiplus::RectF& rect, int direction, float head, float shaft);
void FillArrow(Gdiplus::Graphics* graphics, const Gdiplus::Brush* brush, const Gdiplus::RectF& rect, int direction,
               float head, float shaft);
void ClearRectTransparent(Gdiplus::Graphics* graphics, const Gdiplus::RectF& rect);
void DrawImageFaded(Gdiplus::Graphics* graphics, const Gdiplus::Image* image, float x, float y, float opacity,
                    float desaturation);

// --- geometry ---
// horizontal / vertical: 0 left / top, 2 right / bottom, anything else centred.
Gdiplus::RectF AlignRectInRect(const Gdiplus::RectF& size, const Gdiplus::RectF& area, int horizontal, int vertical);
CIntRect NormalizeRect(const CIntRect& rect);
Gdiplus::RectF NormalizeRectF(const Gdiplus::RectF& rect);
// A rectangle of exactly zero width and height is empty and gives way to the other.
CIntRect UnionRect(const CIntRect& a, const CIntRect& b);
Gdiplus::RectF UnionRectF(const Gdiplus::RectF& a, const Gdiplus::RectF& b);
// The rectangle grown by `by` on every side (shrunk for a negative `by`).
Gdiplus::RectF GrownRectF(const Gdiplus::RectF& rect, float by);
Gdiplus::RectF UnionRectPoint(const Gdiplus::RectF& rect, const Gdiplus::PointF& point);
Gdiplus::RectF BoundingRectOfPoints(const std::vector<Gdiplus::PointF>& points);
// Even-odd rule; fewer than three points contain nothing.
bool PointInPolygon(const Gdiplus::PointF& point, const std::vector<Gdiplus::PointF>& polygon);
Gdiplus::PointF ScalePointF(const Gdiplus::PointF& point, float factor);
void ScalePoints(std::vector<Gdiplus::PointF>& points, float factor);
Gdiplus::RectF ScaleRectF(const Gdiplus::RectF& rect, float factor, bool scaleOrigin);

// --- colour ---
struct CAhsv {
  int hue = 0;         // 0..360
  int saturation = 0;  // 0..255
  int value = 0;       // 0..255
  int alpha = 0;
  friend bool operator==(const CAhsv&, const CAhsv&) = default;
};
Gdiplus::ARGB AhsvToArgb(float hue, int saturation, int value, int alpha);
CAhsv ArgbToAhsv(Gdiplus::ARGB colour);
Gdiplus::ARGB LerpArgb(Gdiplus::ARGB a, Gdiplus::ARGB b, float t);

// --- other ---
// The index of the first installed encoder of exactly that MIME type, with its class id; -1.
int GetImageEncoderClsid(const char16_t* mimeType, CLSID* clsid);
