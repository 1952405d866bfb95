// Our own declarations of the GDI+ flat API as libgdiplus exports it (it ships no header). Names,
// argument lists and status codes are the public API's; the layouts follow what libgdiplus
// reads and writes, which differs from Windows in three places:
//   - WCHAR is 16-bit UTF-16 (char16_t), never wchar_t;
//   - BitmapData is read and written past its public 32 bytes (libgdiplus keeps its private
//     lock state there), so it carries a private tail and is zeroed before every lock;
//   - there are no COM streams: images come from and go to plain C callbacks without a user
//     pointer (the *_linux delegate functions).
// Only the wrapper classes (Gdiplus.h) call these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"
#include "platform/gdiplus/GdiplusTypes.h"

namespace Gdiplus {

// These are incomplete types, so callers can hold only pointers to them, and each pointer goes
// back to the library through the matching Delete or Dispose call. Keeping them distinct lets the
// compiler reject a pen passed where a brush is expected.
struct GpGraphics;
struct GpPen;
// One handle type stands for solid, hatch, line gradient, path gradient and texture brushes, so
// the compiler cannot catch a hatch call made on a solid brush. GdipGetBrushType tells them apart
// at run time.
struct GpBrush;
// Bitmaps use this handle too: the GdipBitmap calls take a GpImage, so no cast is needed between
// the two.
struct GpImage;
struct GpPath;
struct GpMatrix;
struct GpRegion;
struct GpFont;
struct GpFontFamily;
struct GpFontCollection;
struct GpStringFormat;
struct GpImageAttributes;
struct GpCustomLineCap;

using GpStatus = int;
using GraphicsState = UINT;
using PROPID = ULONG;

// Holds a corner and a size, not two corners: X 10 with Width 5 covers pixels 10 to 14.
struct GpRect {
  INT X, Y, Width, Height;
};

struct CharacterRange {
  INT First, Length;
};

// The public fields, then the room libgdiplus uses for its own lock state (88 bytes in all).
struct BitmapData {
  UINT Width;
  UINT Height;
  // The distance in bytes from one row to the next, which can exceed the bytes the pixels need
  // because of padding, and can be negative for a bottom-up image. Step between rows by this value
  // and not by a size computed from Width.
  INT Stride;
  INT PixelFormat;
  // Row y starts at Scan0 + y * Stride. The pointer is good only between the lock and the matching
  // unlock.
  void* Scan0;
  UINT_PTR Reserved;
  // With 8-byte pointers the six fields above take 32 bytes, so the struct comes to 128 and covers
  // the 88 that libgdiplus uses with 40 to spare. Shrinking this array below 56 would let a lock
  // write past the end of the object.
  unsigned char libgdiplusPrivate[96];
};

struct ColorMatrix {
  REAL m[5][5];
};

// GdipGetPropertyItem fills one block sized by GdipGetPropertyItemSize: this struct first, with
// the data that value points to behind it. Free the block as a whole and never value on its own.
struct PropertyItem {
  PROPID id;
  // Counts bytes, not elements, so an array of four 16-bit numbers has length 8.
  ULONG length;
  WORD type;
  void* value;
};

// The field order and types are the layout the library fills in, so they must not be rearranged.
// The string and signature pointers are borrowed; a holder of this struct frees none of them.
struct ImageCodecInfo {
  // This is the identifier that the save calls take as their encoder. FormatID beside it names the
  // image format and is not interchangeable with it.
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  // SigPattern and SigMask each hold SigCount runs of SigSize bytes, so two signatures of 8 bytes
  // make 16 bytes in each table.
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

// The default values make a plainly declared object ready to pass to GdiplusStartup: interface
// version 1, no debug callback and nothing suppressed.
struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

// The hooks matter only when SuppressBackgroundThread is set, since the caller must then run the
// notification work itself. With the default FALSE, no output struct is needed.
struct GdiplusStartupOutput {
  void* NotificationHook;
  void* NotificationUnhook;
};

extern "C" {

// Image delegates (libgdiplus's stand-ins for COM streams).
using GetHeaderDelegate = int (*)(BYTE* buffer, int length);
using GetBytesDelegate = int (*)(BYTE* buffer, int length, BOOL peek);
using SeekDelegate = long (*)(int offset, int whence);
using PutBytesDelegate = int (*)(BYTE* buffer, int length);
using CloseDelegate = void (*)();
using SizeDelegate = long (*)();

// --- start-up ---
GpStatus GdiplusStartup(UINT_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
// Takes the token that GdiplusStartup wrote. Every GDI+ object must be released first, because a
// Delete or Dispose call made afterwards reaches a library that has been shut down.
void GdiplusShutdown(UINT_PTR token);

// --- images and bitmaps ---
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, INT format, BYTE* scan0, GpImage** bitmap);
GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpImage** bitmap);
GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image);
// The callbacks get no context argument, so the caller has to keep the data source and its read
// position somewhere static or thread-local while they run. Two loads sharing that state must not
// overlap. Since these are plain function pointers, a lambda can be passed only if it captures
// nothing.
GpStatus GdipLoadImageFromDelegate_linux(GetHeaderDelegate getHeader, GetBytesDelegate getBytes,
                                         PutBytesDelegate putBytes, SeekDelegate seek, CloseDelegate close,
                                         SizeDelegate size, GpImage** image);
// Unlike the load call, this takes no header callback and puts getBytes ahead of putBytes. The
// delegate types differ, so swapping those two does not compile. The encoder is an ImageCodecInfo
// Clsid, and null params leave the encoder at its defaults.
GpStatus GdipSaveImageToDelegate_linux(GpImage* image, GetBytesDelegate getBytes, PutBytesDelegate putBytes,
                                       SeekDelegate seek, CloseDelegate close, SizeDelegate size,
                                       const CLSID* encoder, const void* params);
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* encoder, const void* params);
// Releases images and bitmaps alike, including those made by the two clone calls below.
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipCloneImage(GpImage* image, GpImage** clone);
// The rectangle is in pixels and must lie inside the source. The result is a separate bitmap in
// the requested format, with its own handle to dispose.
GpStatus GdipCloneBitmapAreaI(INT x, INT y, INT width, INT height, INT format, GpImage* source, GpImage** clone);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipGetImagePixelFormat(GpImage* image, INT* format);
// Drawing through the returned graphics changes the image itself. The call fails for images with
// an indexed pixel format, which cannot be drawn on. The Graphics constructor is built on it.
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
// The requested format may differ from the bitmap's own, in which case the library converts the
// pixels. A successful lock has to be followed by GdipBitmapUnlockBits, which is what carries
// written pixels back.
GpStatus GdipBitmapLockBits(GpImage* bitmap, const GpRect* rect, UINT flags, INT format, BitmapData* data);
// Needs the very BitmapData that the lock filled, private tail included. Rebuilding one from the
// public fields would lose the lock state kept there.
GpStatus GdipBitmapUnlockBits(GpImage* bitmap, BitmapData* data);
GpStatus GdipBitmapGetPixel(GpImage* bitmap, INT x, INT y, ARGB* color);
GpStatus GdipBitmapSetPixel(GpImage* bitmap, INT x, INT y, ARGB color);
GpStatus GdipImageRotateFlip(GpImage* image, INT type);
// First half of a pair: allocate size bytes, then pass both numbers unchanged to
// GdipGetImageEncoders. Use size for the allocation and not count times the struct size, since the
// strings may be stored in the same block.
GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size);
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders);
GpStatus GdipGetPropertyCount(GpImage* image, UINT* count);
// Ask for the size for each id before GdipGetPropertyItem, and pass the same number back along
// with a buffer that large.
GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID id, UINT* size);
GpStatus GdipGetPropertyItem(GpImage* image, PROPID id, UINT size, PropertyItem* buffer);

// --- graphics ---
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
// Modes, units, caps and orders travel as INT throughout this API, so the compiler does not notice
// a value from the wrong enumeration.
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, INT mode);
GpStatus GdipGetSmoothingMode(GpGraphics* graphics, INT* mode);
GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, INT hint);
GpStatus GdipGetTextRenderingHint(GpGraphics* graphics, INT* hint);
GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, INT mode);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, INT mode);
GpStatus GdipSetCompositingMode(GpGraphics* graphics, INT mode);
GpStatus GdipGetCompositingMode(GpGraphics* graphics, INT* mode);
GpStatus GdipSetPageUnit(GpGraphics* graphics, INT unit);
// The order decides whether the new step acts before or after the existing transform. With a scale
// by 2 in place, prepending a move of 10 sends x = 0 to 20, while appending it sends x = 0 to 10.
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, INT order);
GpStatus GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, INT order);
GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, INT order);
GpStatus GdipResetWorldTransform(GpGraphics* graphics);
GpStatus GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
// Writes into a matrix that already exists, so create one first. GdipGetClip treats its region the
// same way.
GpStatus GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
// The rectangle is in world units, and combine says how it joins the current clip: replace,
// intersect, union and so on.
GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, INT combine);
GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, INT combine);
GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, INT combine);
GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region);
GpStatus GdipResetClip(GpGraphics* graphics);
GpStatus GdipGetClipBounds(GpGraphics* graphics, RectF* rect);
// Unlike GdipGetClipBounds, this limits the clip to the drawing surface, so it stays bounded even
// with no clip set. The result is in world units. Clipping by a large path relies on both facts.
GpStatus GdipGetVisibleClipBounds(GpGraphics* graphics, RectF* rect);
// Saves nest. Restoring a state also discards those saved after it, so restore in the reverse
// order of saving.
GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state);
GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state);
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color);
GpStatus GdipFlush(GpGraphics* graphics, INT intention);

// --- drawing ---
GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipDrawLines(GpGraphics* graphics, GpPen* pen, const PointF* points, INT count);
GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
// Angles are in degrees, clockwise from the x axis, and the rectangle is that of the full ellipse
// from which the arc is taken.
GpStatus GdipDrawArc(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep);
GpStatus GdipDrawPie(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep);
GpStatus GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep);
// The first and last points are the ends of the curve; the middle two are control points that it
// bends towards.
GpStatus GdipDrawBezier(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3,
                        REAL x4, REAL y4);
GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const PointF* points, INT count);
GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const PointF* points, INT count, INT fillMode);
// A tension of 0 gives straight segments, and larger values give rounder bends through the same
// points.
GpStatus GdipDrawCurve2(GpGraphics* graphics, GpPen* pen, const PointF* points, INT count, REAL tension);
GpStatus GdipDrawClosedCurve2(GpGraphics* graphics, GpPen* pen, const PointF* points, INT count, REAL tension);
GpStatus GdipFillClosedCurve(GpGraphics* graphics, GpBrush* brush, const PointF* points, INT count);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus GdipFillRegion(GpGraphics* graphics, GpBrush* brush, GpRegion* region);
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);
// The destination rectangle comes first and is in world units; the source rectangle follows and is
// measured in srcUnit. All eight numbers are REAL, so a swapped pair compiles without complaint.
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dx, REAL dy, REAL dw, REAL dh, REAL sx,
                               REAL sy, REAL sw, REAL sh, INT srcUnit, const GpImageAttributes* attributes,
                               void* callback, void* callbackData);

// --- pens ---
GpStatus GdipCreatePen1(ARGB color, REAL width, INT unit, GpPen** pen);
GpStatus GdipCreatePen2(GpBrush* brush, REAL width, INT unit, GpPen** pen);
GpStatus GdipClonePen(GpPen* pen, GpPen** clone);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenWidth(GpPen* pen, REAL width);
GpStatus GdipGetPenWidth(GpPen* pen, REAL* width);
GpStatus GdipSetPenColor(GpPen* pen, ARGB color);
GpStatus GdipGetPenColor(GpPen* pen, ARGB* color);
GpStatus GdipGetPenFillType(GpPen* pen, INT* type);
// Hands back a brush the caller must delete.
GpStatus GdipGetPenBrushFill(GpPen* pen, GpBrush** brush);
GpStatus GdipSetPenBrushFill(GpPen* pen, GpBrush* brush);
GpStatus GdipSetPenDashStyle(GpPen* pen, INT style);
GpStatus GdipGetPenDashStyle(GpPen* pen, INT* style);
// Lengths alternate dash and gap and are multiples of the pen width: with a pen 3 wide, {2, 1}
// draws 6 and skips 3.
GpStatus GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count);
GpStatus GdipSetPenDashCap197819(GpPen* pen, INT cap);
GpStatus GdipSetPenStartCap(GpPen* pen, INT cap);
GpStatus GdipSetPenEndCap(GpPen* pen, INT cap);
GpStatus GdipGetPenStartCap(GpPen* pen, INT* cap);
GpStatus GdipGetPenEndCap(GpPen* pen, INT* cap);
GpStatus GdipSetPenLineJoin(GpPen* pen, INT join);
// The limit is a ratio to the pen width, so 10 with a pen 2 wide allows a mitred corner to reach
// 20.
GpStatus GdipSetPenMiterLimit(GpPen* pen, REAL limit);
GpStatus GdipSetPenMode(GpPen* pen, INT alignment);

// --- brushes ---
GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** clone);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipGetBrushType(GpBrush* brush, INT* type);
GpStatus GdipCreateSolidFill(ARGB color, GpBrush** brush);
GpStatus GdipGetSolidFillColor(GpBrush* brush, ARGB* color);
GpStatus GdipSetSolidFillColor(GpBrush* brush, ARGB color);
GpStatus GdipCreateHatchBrush(INT style, ARGB fore, ARGB back, GpBrush** brush);
GpStatus GdipGetHatchStyle(GpBrush* brush, INT* style);
GpStatus GdipGetHatchForegroundColor(GpBrush* brush, ARGB* color);
GpStatus GdipGetHatchBackgroundColor(GpBrush* brush, ARGB* color);
GpStatus GdipCreateLineBrushFromRectWithAngle(const RectF* rect, ARGB c1, ARGB c2, REAL angle, BOOL scalable,
                                              INT wrap, GpBrush** brush);
// Writes two colours, start and end, so the pointer must lead to an array of at least two.
GpStatus GdipGetLineColors(GpBrush* brush, ARGB* colors);
GpStatus GdipGetLineRect(GpBrush* brush, RectF* rect);
GpStatus GdipSetLineWrapMode(GpBrush* brush, INT wrap);
GpStatus GdipGetLineWrapMode(GpBrush* brush, INT* wrap);
GpStatus GdipScaleLineTransform(GpBrush* brush, REAL sx, REAL sy, INT order);
GpStatus GdipTranslateLineTransform(GpBrush* brush, REAL dx, REAL dy, INT order);
GpStatus GdipGetLineTransform(GpBrush* brush, GpMatrix* matrix);
GpStatus GdipCreatePathGradient(const PointF* points, INT count, INT wrap, GpBrush** brush);
GpStatus GdipCreatePathGradientFromPath(const GpPath* path, GpBrush** brush);
GpStatus GdipSetPathGradientCenterColor(GpBrush* brush, ARGB color);
GpStatus GdipGetPathGradientCenterColor(GpBrush* brush, ARGB* color);
GpStatus GdipSetPathGradientCenterPoint(GpBrush* brush, const PointF* point);
GpStatus GdipGetPathGradientCenterPoint(GpBrush* brush, PointF* point);
// The count goes both ways: on entry it says how many colours are supplied, and on return how many
// were used. It therefore has to be a variable.
GpStatus GdipSetPathGradientSurroundColorsWithCount(GpBrush* brush, const ARGB* colors, INT* count);
GpStatus GdipGetPathGradientSurroundColorsWithCount(GpBrush* brush, ARGB* colors, INT* count);
GpStatus GdipGetPathGradientSurroundColorCount(GpBrush* brush, INT* count);
GpStatus GdipGetPathGradientPointCount(GpBrush* brush, INT* count);
GpStatus GdipSetPathGradientFocusScales(GpBrush* brush, REAL sx, REAL sy);
GpStatus GdipGetPathGradientFocusScales(GpBrush* brush, REAL* sx, REAL* sy);
GpStatus GdipScalePathGradientTransform(GpBrush* brush, REAL sx, REAL sy, INT order);
GpStatus GdipTranslatePathGradientTransform(GpBrush* brush, REAL dx, REAL dy, INT order);
GpStatus GdipGetPathGradientTransform(GpBrush* brush, GpMatrix* matrix);
GpStatus GdipCreateTexture(GpImage* image, INT wrap, GpBrush** brush);
GpStatus GdipGetTextureImage(GpBrush* brush, GpImage** image);
GpStatus GdipGetTextureWrapMode(GpBrush* brush, INT* wrap);
GpStatus GdipScaleTextureTransform(GpBrush* brush, REAL sx, REAL sy, INT order);
GpStatus GdipTranslateTextureTransform(GpBrush* brush, REAL dx, REAL dy, INT order);
GpStatus GdipGetTextureTransform(GpBrush* brush, GpMatrix* matrix);
GpStatus GdipSetTextureTransform(GpBrush* brush, const GpMatrix* matrix);

// --- matrices ---
GpStatus GdipCreateMatrix(GpMatrix** matrix);
// A point maps as x' = x * m11 + y * m21 + dx and y' = x * m12 + y * m22 + dy.
GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus GdipCloneMatrix(GpMatrix* matrix, GpMatrix** clone);
GpStatus GdipDeleteMatrix(GpMatrix* matrix);
GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL dx, REAL dy, INT order);
GpStatus GdipScaleMatrix(GpMatrix* matrix, REAL sx, REAL sy, INT order);
GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, INT order);
// Needs room for six values, written in the argument order of GdipCreateMatrix2.
GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* elements);

// --- paths ---
GpStatus GdipCreatePath(INT fillMode, GpPath** path);
// Points and types run in parallel. In a type, the low three bits say start (0), line (1) or
// Bezier (3), and bit 0x80 closes the figure.
GpStatus GdipCreatePath2(const PointF* points, const BYTE* types, INT count, INT fillMode, GpPath** path);
GpStatus GdipClonePath(GpPath* path, GpPath** clone);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipResetPath(GpPath* path);
GpStatus GdipGetPathFillMode(GpPath* path, INT* fillMode);
GpStatus GdipSetPathFillMode(GpPath* path, INT fillMode);
// Begins a new figure and leaves the previous one open, whereas GdipClosePathFigure joins it back
// to its start.
GpStatus GdipStartPathFigure(GpPath* path);
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipAddPathLine2(GpPath* path, const PointF* points, INT count);
GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
GpStatus GdipAddPathCurve2(GpPath* path, const PointF* points, INT count, REAL tension);
GpStatus GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipAddPathPolygon(GpPath* path, const PointF* points, INT count);
GpStatus GdipAddPathPath(GpPath* path, const GpPath* add, BOOL connect);
// Changes the path in place, replacing curves by lines that stray at most flatness from them. The
// matrix is applied as well, so clone the path first if the original is still needed.
GpStatus GdipFlattenPath(GpPath* path, GpMatrix* matrix, REAL flatness);
GpStatus GdipTransformPath(GpPath* path, GpMatrix* matrix);
// A pen widens the box by its stroke; with none, the box is that of the bare outline.
GpStatus GdipGetPathWorldBounds(GpPath* path, RectF* bounds, const GpMatrix* matrix, const GpPen* pen);
GpStatus GdipIsVisiblePathPoint(GpPath* path, REAL x, REAL y, GpGraphics* graphics, BOOL* result);
GpStatus GdipGetPointCount(GpPath* path, INT* count);
// Get the count from GdipGetPointCount first, and use that same count here and for
// GdipGetPathTypes so that the two arrays line up.
GpStatus GdipGetPathPoints(GpPath* path, PointF* points, INT count);
GpStatus GdipGetPathTypes(GpPath* path, BYTE* types, INT count);

// --- regions ---
GpStatus GdipCreateRegion(GpRegion** region);
GpStatus GdipCreateRegionRect(const RectF* rect, GpRegion** region);
GpStatus GdipCreateRegionPath(GpPath* path, GpRegion** region);
GpStatus GdipCloneRegion(GpRegion* region, GpRegion** clone);
GpStatus GdipDeleteRegion(GpRegion* region);
GpStatus GdipCombineRegionRect(GpRegion* region, const RectF* rect, INT combine);
GpStatus GdipCombineRegionPath(GpRegion* region, GpPath* path, INT combine);
// The result replaces the first region; the other one is only read.
GpStatus GdipCombineRegionRegion(GpRegion* region, GpRegion* other, INT combine);
// The graphics supplies the transform and resolution for the result.
GpStatus GdipGetRegionBounds(GpRegion* region, GpGraphics* graphics, RectF* rect);
GpStatus GdipIsVisibleRegionPoint(GpRegion* region, REAL x, REAL y, GpGraphics* graphics, BOOL* result);

// --- image attributes ---
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, INT type, BOOL enable,
                                           const ColorMatrix* matrix, const ColorMatrix* grayMatrix, INT flags);

// --- fonts and text ---
GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family);
GpStatus GdipDeleteFontFamily(GpFontFamily* family);
GpStatus GdipCloneFontFamily(GpFontFamily* family, GpFontFamily** clone);
// As a parameter, name[32] is just a pointer, so the compiler does not check the size. The buffer
// must hold 32 UTF-16 units, terminator included.
GpStatus GdipGetFamilyName(const GpFontFamily* family, WCHAR name[32], int language);
GpStatus GdipNewInstalledFontCollection(GpFontCollection** collection);
GpStatus GdipGetFontCollectionFamilyCount(GpFontCollection* collection, INT* count);
// The capacity of the array goes in as sought and the number written comes out in found; read no
// entry beyond found.
GpStatus GdipGetFontCollectionFamilyList(GpFontCollection* collection, INT sought, GpFontFamily** families,
                                         INT* found);
GpStatus GdipCreateFont(const GpFontFamily* family, REAL emSize, INT style, INT unit, GpFont** font);
GpStatus GdipCloneFont(GpFont* font, GpFont** clone);
GpStatus GdipDeleteFont(GpFont* font);
GpStatus GdipGetFontSize(GpFont* font, REAL* size);
GpStatus GdipGetFontStyle(GpFont* font, INT* style);
GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height);
GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family);
GpStatus GdipCreateStringFormat(INT flags, int language, GpStringFormat** format);
GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone);
GpStatus GdipDeleteStringFormat(GpStringFormat* format);
GpStatus GdipSetStringFormatAlign(GpStringFormat* format, INT align);
GpStatus GdipGetStringFormatAlign(GpStringFormat* format, INT* align);
// Alignment across the lines, which is vertical for horizontal text; GdipSetStringFormatAlign
// works along the line.
GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, INT align);
GpStatus GdipGetStringFormatLineAlign(GpStringFormat* format, INT* align);
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
GpStatus GdipGetStringFormatFlags(GpStringFormat* format, INT* flags);
GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, INT trimming);
GpStatus GdipSetStringFormatTabStops(GpStringFormat* format, REAL firstOffset, INT count, const REAL* stops);
// A length of -1 means the text ends with a zero unit. A layout of zero width and height sets no
// limit, so the text is neither wrapped nor cut.
GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                        const RectF* layout, const GpStringFormat* format, const GpBrush* brush);
// Besides the box, this reports how many characters fitted and how many lines they took.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* bounds, INT* fitted,
                           INT* lines);

}  // extern "C"

}  // namespace Gdiplus
