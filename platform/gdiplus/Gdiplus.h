// The GDI+ object classes the drawing code uses (Graphics, Pen, the brushes, Font, FontFamily,
// StringFormat, GraphicsPath, Matrix, Region, Image, Bitmap, ImageAttributes), on libgdiplus.
// Every object keeps the status of its last call (GetLastStatus); a failing call is recorded
// and drawing goes on, as callers expect of GDI+.
//
// Where libgdiplus falls short, these classes fill the gap themselves:
//   - GraphicsPath::Outline and GraphicsPath::Widen run Clipper on the flattened path
//     (libgdiplus's own are missing);
//   - anchor line caps (square, round, diamond, arrow) are drawn by Graphics::DrawLine(s);
//   - SmoothingModeAntiAlias8x8 is drawn as AntiAlias;
//   - images are decoded from memory through a memfd (so EXIF properties come along) and
//     encoded to memory through libgdiplus's delegate callbacks;
//   - a FontFamily asked for a family that is not installed fails (libgdiplus would silently
//     hand out DejaVu Sans); Windows family names map to metric-compatible fonts;
//   - private font collections register their files with fontconfig (libgdiplus's own draw
//     boxes);
//   - the line and checkerboard hatch styles paint from an 8 x 8 pattern table of our own (as a
//     tiled texture; libgdiplus's own cells are not all 8 pixels), the others are libgdiplus's;
//   - path gradients paint themselves in the path's shape, with several surround colours and
//     focus scales (libgdiplus paints a circle around the centre point).
// What libgdiplus still cannot do: text rendering hints have no effect (text is always grey-scale anti-aliased),
// pen insets and compound pens draw centred and solid, and MeasureString answers whole pixels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

// --- enumerations (the GDI+ values) ---
enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4 };
enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  SmoothingModeAntiAlias8x8 = 5,
};
enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5,
};
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum InterpolationMode { InterpolationModeNearestNeighbor = 5, InterpolationModeHighQualityBicubic = 7 };
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };
enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5,
};
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum DashStyle { DashStyleSolid = 0, DashStyleDash, DashStyleDot, DashStyleDashDot, DashStyleDashDotDot, DashStyleCustom };
enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum LineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
  LineCapAnchorMask = 0xF0,
  LineCapCustom = 0xFF,
};
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };
enum PenType { PenTypeSolidColor = 0, PenTypeHatchFill, PenTypeTextureFill, PenTypePathGradient, PenTypeLinearGradient, PenTypeUnknown = -1 };
enum BrushType { BrushTypeSolidColor = 0, BrushTypeHatchFill, BrushTypeTextureFill, BrushTypePathGradient, BrushTypeLinearGradient };
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };
enum HatchStyle { HatchStyleHorizontal = 0, HatchStyleMax = 52 };
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum StringFormatFlags {
  StringFormatFlagsDirectionRightToLeft = 0x1,
  StringFormatFlagsDirectionVertical = 0x2,
  StringFormatFlagsNoFitBlackBox = 0x4,
  StringFormatFlagsDisplayFormatControl = 0x20,
  StringFormatFlagsNoFontFallback = 0x400,
  StringFormatFlagsMeasureTrailingSpaces = 0x800,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsLineLimit = 0x2000,
  StringFormatFlagsNoClip = 0x4000,
};
enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleBoldItalic = 3, FontStyleUnderline = 4, FontStyleStrikeout = 8 };
enum RotateFlipType {
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7,
};
enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0 };
enum ColorAdjustType { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };

using PixelFormat = INT;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

// The EXIF orientation tag.
constexpr PROPID PropertyTagOrientation = 0x0112;

class Brush;
class Font;
class FontCollection;
class Graphics;
class GraphicsPath;
class Image;
class Matrix;
class Pen;
class Region;
class StringFormat;

// --- start-up ---
// GDI+ starts once per process; these count nothing and may be called again.
Status Startup();
// Leaves GDI+ running when fonts or font families are still alive (libgdiplus would abort).
void Shutdown();
bool IsStarted();
// The number of live Font and FontFamily objects.
int LiveFontObjects();

// A text of the ANSI code page as UTF-16, for the text calls.
std::u16string AnsiToWide(const char* text, int length = -1);

// What every object class below shares: the libgdiplus object it owns (never copied: Clone
// makes a new one) and the status of its last call.
template <class GpObject>
class NativeObject {
 public:
  NativeObject(const NativeObject&) = delete;
  NativeObject& operator=(const NativeObject&) = delete;
  Status GetLastStatus() const { return m_last; }
  GpObject* Native() const { return m_native; }

 protected:
  NativeObject() = default;
  explicit NativeObject(GpObject* native) : m_native(native) {}
  ~NativeObject() = default;
  // Keeps a call's status as the last one and answers it.
  Status Set(GpStatus s) const { return m_last = static_cast<Status>(s); }
  // What a libgdiplus getter writes for this object into a value that starts as `initial`
  // (left as it is when the call fails); the call's status is kept as the last one.
  template <class T, class Getter>
  T Read(Getter getter, T initial) const {
    Set(getter(m_native, &initial));
    return initial;
  }
  // The copy of the native object that a libgdiplus clone call makes; null when the call fails
  // (its status is kept as the last one).
  template <class Cloner>
  GpObject* CloneWith(Cloner cloner) const {
    GpObject* clone = nullptr;
    return Set(cloner(m_native, &clone)) == Ok ? clone : nullptr;
  }
  // Gives `copy` a clone of the native object (none when there is none or the call fails) and
  // this object's last status; true when it has one.
  template <class Cloner>
  bool CloneInto(NativeObject& copy, Cloner cloner) const {
    copy.m_last = m_last;
    if (m_native && cloner(m_native, &copy.m_native) == Ok && copy.m_native) return true;
    copy.m_native = nullptr;
    return false;
  }

  GpObject* m_native = nullptr;
  mutable Status m_last = Ok;
};

// --- matrices ---
class Matrix : public NativeObject<GpMatrix> {
 public:
  Matrix();
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  ~Matrix();
  Matrix* Clone() const;
  Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status GetElements(REAL* six) const;

 private:
  explicit Matrix(GpMatrix* native) : NativeObject(native) {}
};

// --- paths ---
class GraphicsPath : public NativeObject<GpPath> {
 public:
  explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
  // A path of points and GDI+ point types (0 start, 1 line, 3 bezier; 0x80 closes a figure).
  GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);
  ~GraphicsPath();
  GraphicsPath* Clone() const;

  Status Reset();
  FillMode GetFillMode() const;
  Status SetFillMode(FillMode mode);
  Status StartFigure();
  Status CloseFigure();
  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  Status AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
  Status AddLines(const PointF* points, INT count);
  Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
  Status AddArc(const RectF& r, REAL start, REAL sweep) { return AddArc(r.X, r.Y, r.Width, r.Height, start, sweep); }
  Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
  // A cardinal spline through the points.
  Status AddCurve(const PointF* points, INT count, REAL tension = 0.5f);
  Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
  Status AddEllipse(const RectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
  Status AddRectangle(const RectF& r);
  Status AddPolygon(const PointF* points, INT count);
  Status AddPath(const GraphicsPath* path, BOOL connect);

  Status Flatten(const Matrix* matrix = nullptr, REAL flatness = 0.25f);
  Status Transform(const Matrix* matrix);
  // Replaces the path by its outline: the union of its figures under the winding rule, as
  // closed polygons (flattened first).
  Status Outline(const Matrix* matrix = nullptr, REAL flatness = 0.25f);
  // Replaces the path by the area the pen covers when it draws the path (flattened first).
  Status Widen(const Pen* pen, const Matrix* matrix = nullptr, REAL flatness = 0.25f);
  Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  BOOL IsVisible(REAL x, REAL y) const;
  INT GetPointCount() const;
  Status GetPathPoints(PointF* points, INT count) const;
  Status GetPathTypes(BYTE* types, INT count) const;
  std::vector<PointF> GetPoints() const;
  std::vector<BYTE> GetTypes() const;

 private:
  explicit GraphicsPath(GpPath* native) : NativeObject(native) {}
};

// --- regions ---
class Region : public NativeObject<GpRegion> {
 public:
  Region();
  explicit Region(const RectF& rect);
  explicit Region(const GraphicsPath* path);
  ~Region();
  Region* Clone() const;
  Status Combine(const RectF& rect, CombineMode mode);
  Status Combine(const GraphicsPath* path, CombineMode mode);
  Status Combine(const Region* region, CombineMode mode);
  Status Intersect(const RectF& rect) { return Combine(rect, CombineModeIntersect); }
  Status Union(const RectF& rect) { return Combine(rect, CombineModeUnion); }
  Status Exclude(const RectF& rect) { return Combine(rect, CombineModeExclude); }
  Status GetBounds(RectF* rect) const;
  BOOL IsVisible(REAL x, REAL y) const;

 private:
  explicit Region(GpRegion* native) : NativeObject(native) {}
};

// --- images ---
class Image : public NativeObject<GpImage> {
 public:
  virtual ~Image();
  // Decodes a file, or bytes in memory in any format libgdiplus reads; null when nothing
  // decodes.
  static Image* FromFile(const char* path);
  static Image* FromMemory(const void* bytes, size_t length);
  virtual Image* Clone() const;

  UINT GetWidth() const;
  UINT GetHeight() const;
  PixelFormat GetPixelFormat() const;
  Status RotateFlip(RotateFlipType type);
  // The EXIF orientation (1..8) when the image has one, else 0. Values that libgdiplus hands
  // out byte-swapped (big-endian EXIF) are read right.
  int GetExifOrientation() const;
  // Encodes with an encoder (GetImageEncoderClsid) into bytes; false when encoding fails.
  bool SaveToMemory(const CLSID& encoder, std::vector<BYTE>& out) const;
  Status Save(const char* path, const CLSID& encoder) const;

 protected:
  Image() = default;
  explicit Image(GpImage* native) : NativeObject(native) {}
};

class Bitmap : public Image {
 public:
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // Draws into the caller's memory (keep PARGB: libgdiplus copies ARGB memory).
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
  static Bitmap* FromFile(const char* path);
  static Bitmap* FromMemory(const void* bytes, size_t length);
  Bitmap* Clone() const override;
  // A copy of an area in a pixel format; null when it fails.
  Bitmap* Clone(const RectF& area, PixelFormat format) const;
  // Locks the area; on failure the data is zero and the bitmap stays unlocked.
  Status LockBits(const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data);
  Status UnlockBits(BitmapData* data);
  Status GetPixel(INT x, INT y, ARGB* colour) const;
  Status SetPixel(INT x, INT y, ARGB colour);

 private:
  friend class Image;
  friend class TextureBrush;
  explicit Bitmap(GpImage* native) : Image(native) {}
};

class ImageAttributes : public NativeObject<GpImageAttributes> {
 public:
  ImageAttributes();
  ~ImageAttributes();
  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
};

// The class id of the first installed encoder whose MIME type is exactly the text; its index,
// or -1 when there is none.
int FindImageEncoder(const char16_t* mimeType, CLSID* clsid);

// --- brushes ---
class Brush : public NativeObject<GpBrush> {
 public:
  virtual ~Brush();
  // A copy of the same class; null when the native clone fails.
  virtual Brush* Clone() const;
  BrushType GetType() const;
  // The native brush that paints for this one on a graphics (null: no transform known):
  // libgdiplus's own, unless the class paints itself.
  virtual GpBrush* PaintNative(const Graphics* g) const { return m_native; }
  // Wraps a native brush in the class of its type (takes ownership).
  static Brush* Wrap(GpBrush* native);

 protected:
  Brush() = default;
  explicit Brush(GpBrush* native) : NativeObject(native) {}
  GpBrush* CloneNative() const;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(ARGB colour);
  Brush* Clone() const override;
  Status GetColor(ARGB* colour) const;
  Status SetColor(ARGB colour);

 private:
  friend class Brush;
  explicit SolidBrush(GpBrush* native) : Brush(native) {}
};

// A style of our own 8 x 8 pattern table paints as a tiled texture of that cell (libgdiplus draws
// its hatches with lines whose cells are not all 8 pixels); other styles are libgdiplus's own.
class HatchBrush : public Brush {
 public:
  HatchBrush(INT style, ARGB fore, ARGB back);
  Brush* Clone() const override;
  INT GetHatchStyle() const;
  Status GetForegroundColor(ARGB* colour) const;
  Status GetBackgroundColor(ARGB* colour) const;

 private:
  friend class Brush;
  explicit HatchBrush(GpBrush* native) : Brush(native) {}
  INT m_patternStyle = -1;  // the style when painted from our pattern table, else -1
  ARGB m_fore = 0, m_back = 0;
};

class LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const RectF& rect, ARGB c1, ARGB c2, REAL angle, BOOL isAngleScalable = FALSE);
  Brush* Clone() const override;
  Status GetLinearColors(ARGB* two) const;
  Status GetRectangle(RectF* rect) const;
  Status SetWrapMode(INT wrap);
  INT GetWrapMode() const;
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status GetTransform(Matrix* matrix) const;

 protected:
  friend class Brush;
  explicit LinearGradientBrush(GpBrush* native) : Brush(native) {}
};

// A path gradient made from points or a path paints itself (libgdiplus paints a circle around
// the centre point whatever the path, with one surround colour, no focus scales, and the surround
// colour outside the path too): each edge of the flattened path and the same edge scaled about
// the centre point by the focus scales bound a band whose colour runs from the centre colour at
// the inner edge to the edge's surround colours (one per point, the last repeated; one colour for
// all) at the outer edge; inside the inner path the centre colour; outside the path nothing. It
// is painted, at the resolution of the graphics, into a picture that a texture brush lays over
// the path, and painted again only when the brush or the graphics' scale changes.
class PathGradientBrush : public Brush {
 public:
  PathGradientBrush(const PointF* points, INT count, WrapMode wrap = WrapModeClamp);
  explicit PathGradientBrush(const GraphicsPath* path);
  ~PathGradientBrush() override;
  Brush* Clone() const override;
  GpBrush* PaintNative(const Graphics* g) const override;
  Status SetCenterColor(ARGB colour);
  Status GetCenterColor(ARGB* colour) const;
  Status SetCenterPoint(const PointF& point);
  Status GetCenterPoint(PointF* point) const;
  // count is in and out: how many colours were given and how many were taken.
  Status SetSurroundColors(const ARGB* colours, INT* count);
  Status GetSurroundColors(ARGB* colours, INT* count) const;
  INT GetSurroundColorCount() const;
  INT GetPointCount() const;
  Status SetFocusScales(REAL sx, REAL sy);
  Status GetFocusScales(REAL* sx, REAL* sy) const;
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status GetTransform(Matrix* matrix) const;

 protected:
  friend class Brush;
  // Around a native brush: painted by libgdiplus unless a shape is copied in.
  explicit PathGradientBrush(GpBrush* native) : Brush(native) {}
  // Takes the shape and colours that this class paints from another's (for clones).
  void CopyShapeFrom(const PathGradientBrush& other);

 private:
  Status Changed(Status s);
  void DropPainted() const;

  std::vector<PointF> m_boundary;  // the flattened path, in the brush's own space
  std::vector<ARGB> m_surround;    // as taken by SetSurroundColors
  mutable GpBrush* m_painted = nullptr;
  mutable REAL m_paintedScale = 0;  // pixels per unit of the painted picture
};

class TextureBrush : public Brush {
 public:
  TextureBrush(const Image* image, WrapMode wrap = WrapModeTile);
  Brush* Clone() const override;
  // A new image of the texture, owned by the caller.
  Image* GetImage() const;
  INT GetWrapMode() const;
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status GetTransform(Matrix* matrix) const;

 private:
  friend class Brush;
  explicit TextureBrush(GpBrush* native) : Brush(native) {}
};

// --- pens ---
class Pen : public NativeObject<GpPen> {
 public:
  Pen(ARGB colour, REAL width = 1.0f, Unit unit = UnitWorld);
  Pen(const Brush* brush, REAL width = 1.0f);
  ~Pen();
  Pen* Clone() const;
  Status SetWidth(REAL width);
  REAL GetWidth() const;
  Status GetColor(ARGB* colour) const;
  Status SetColor(ARGB colour);
  PenType GetPenType() const;
  // The fill as a new brush of its class, owned by the caller.
  Brush* GetBrush() const;
  Status SetBrush(const Brush* brush);
  Status SetDashStyle(INT style);
  INT GetDashStyle() const;
  Status SetDashPattern(const REAL* dashes, INT count);
  Status SetDashCap(INT cap);
  Status SetStartCap(INT cap);
  Status SetEndCap(INT cap);
  Status SetLineCap(INT start, INT end, INT dash);
  INT GetStartCap() const;
  INT GetEndCap() const;
  Status SetLineJoin(INT join);
  INT GetLineJoin() const { return m_join; }
  Status SetAlignment(INT alignment);

 private:
  explicit Pen(GpPen* native) : NativeObject(native) {}
  INT m_join = LineJoinMiter;
};

// --- fonts and text ---
class FontCollection {
 public:
  virtual ~FontCollection() = default;
  // The family names of the collection, in its order.
  virtual std::vector<std::u16string> GetFamilyNames() const = 0;
  Status GetLastStatus() const { return m_last; }

 protected:
  mutable Status m_last = Ok;
};

// The fonts installed on the machine (with those of private collections registered since).
class InstalledFontCollection : public FontCollection {
 public:
  std::vector<std::u16string> GetFamilyNames() const override;
};

// Fonts from files or memory. Their files are registered with fontconfig for this process,
// so that text draws with them; their families then answer by name.
class PrivateFontCollection : public FontCollection {
 public:
  PrivateFontCollection() = default;
  ~PrivateFontCollection() override;
  PrivateFontCollection(const PrivateFontCollection&) = delete;
  PrivateFontCollection& operator=(const PrivateFontCollection&) = delete;
  Status AddFontFile(const char* path);
  Status AddMemoryFont(const void* bytes, INT length);
  std::vector<std::u16string> GetFamilyNames() const override;
  bool HasFamily(const std::u16string& name) const;

 private:
  std::vector<std::u16string> m_families;
  std::vector<std::string> m_tempFiles;
};

class FontFamily : public NativeObject<GpFontFamily> {
 public:
  // A family by name among the installed fonts, or among a private collection's. A name no
  // font bears leaves the family unavailable with status FontFamilyNotFound.
  explicit FontFamily(const char16_t* name, const FontCollection* collection = nullptr);
  ~FontFamily();
  FontFamily* Clone() const;
  bool IsAvailable() const { return m_native != nullptr; }
  // The family's name as libgdiplus reports it (the Linux font behind a Windows name).
  Status GetFamilyName(char16_t name[32]) const;

 private:
  FontFamily() = default;
};

class Font : public NativeObject<GpFont> {
 public:
  Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const char16_t* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
  ~Font();
  Font* Clone() const;
  bool IsAvailable() const { return m_native != nullptr; }
  REAL GetSize() const;
  INT GetStyle() const;

 private:
  Font() = default;
  // Makes the native font of an available family.
  void Create(const FontFamily& family, REAL emSize, INT style, Unit unit);
};

class StringFormat : public NativeObject<GpStringFormat> {
 public:
  explicit StringFormat(INT flags = 0);
  ~StringFormat();
  StringFormat* Clone() const;
  Status SetAlignment(INT align);
  INT GetAlignment() const;
  Status SetLineAlignment(INT align);
  INT GetLineAlignment() const;
  Status SetFormatFlags(INT flags);
  INT GetFormatFlags() const;
  Status SetTrimming(INT trimming);
  Status SetTabStops(REAL firstOffset, INT count, const REAL* stops);
};

// --- graphics ---
class Graphics : public NativeObject<GpGraphics> {
 public:
  // Draws into an image (a bitmap of a format that libgdiplus can draw on).
  explicit Graphics(Image* image);
  static Graphics* FromImage(Image* image) { return new Graphics(image); }
  ~Graphics();

  Status SetSmoothingMode(INT mode);
  INT GetSmoothingMode() const;
  Status SetTextRenderingHint(INT hint);
  INT GetTextRenderingHint() const;
  Status SetCompositingMode(INT mode);
  INT GetCompositingMode() const;
  Status SetInterpolationMode(INT mode);
  Status SetPixelOffsetMode(INT mode);

  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status ResetTransform();
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;

  Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
  Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
  Status GetClip(Region* region) const;
  Status ResetClip();
  Status GetClipBounds(RectF* rect) const;
  GraphicsState Save() const;
  Status Restore(GraphicsState state);
  Status Clear(ARGB colour);
  void Flush();

  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
  Status DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
  Status DrawLines(const Pen* pen, const PointF* points, INT count);
  Status DrawRectangle(const Pen* pen, const RectF& r);
  Status FillRectangle(const Brush* brush, const RectF& r);
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) { return FillRectangle(brush, RectF(x, y, w, h)); }
  Status DrawEllipse(const Pen* pen, const RectF& r);
  Status FillEllipse(const Brush* brush, const RectF& r);
  Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) { return FillEllipse(brush, RectF(x, y, w, h)); }
  Status DrawArc(const Pen* pen, const RectF& r, REAL start, REAL sweep);
  Status DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
    return DrawArc(pen, RectF(x, y, w, h), start, sweep);
  }
  Status DrawPie(const Pen* pen, const RectF& r, REAL start, REAL sweep);
  Status FillPie(const Brush* brush, const RectF& r, REAL start, REAL sweep);
  Status DrawBezier(const Pen* pen, const PointF& a, const PointF& b, const PointF& c, const PointF& d);
  Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
  Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode = FillModeAlternate);
  Status DrawCurve(const Pen* pen, const PointF* points, INT count, REAL tension = 0.5f);
  Status DrawClosedCurve(const Pen* pen, const PointF* points, INT count, REAL tension = 0.5f);
  Status FillClosedCurve(const Brush* brush, const PointF* points, INT count);
  Status DrawPath(const Pen* pen, const GraphicsPath* path);
  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status FillRegion(const Brush* brush, const Region* region);
  // Draws the whole image at its pixel size (libgdiplus would ignore the image's DPI anyway).
  Status DrawImage(const Image* image, REAL x, REAL y);
  Status DrawImage(const Image* image, const RectF& dest);
  Status DrawImage(const Image* image, const RectF& dest, REAL srcX, REAL srcY, REAL srcW, REAL srcH,
                   Unit srcUnit = UnitPixel, const ImageAttributes* attributes = nullptr);

  Status DrawString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                    const StringFormat* format, const Brush* brush);
  Status DrawString(const char16_t* text, INT length, const Font* font, const PointF& origin,
                    const StringFormat* format, const Brush* brush);
  Status MeasureString(const char16_t* text, INT length, const Font* font, const RectF& layout,
                       const StringFormat* format, RectF* bounds) const;

 private:
  // Draws the anchor caps of a pen at the two ends of an open line.
  void DrawAnchorCaps(const Pen* pen, const PointF* points, INT count);
};

}  // namespace Gdiplus
