// The value types of the GDI+ flat API that the drawing code passes around: points, sizes and
// rectangles in floats, the ARGB colour word and the status codes. The graphics, path, pen and
// brush wrappers build on these.
#pragma once

#include <cstdint>

namespace Gdiplus {

using REAL = float;
using ARGB = std::uint32_t;

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

struct PointF {
  REAL X = 0, Y = 0;
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
  friend bool operator==(const PointF&, const PointF&) = default;
};

struct SizeF {
  REAL Width = 0, Height = 0;
  SizeF() = default;
  SizeF(REAL w, REAL h) : Width(w), Height(h) {}
  friend bool operator==(const SizeF&, const SizeF&) = default;
};

// The smallest difference between two REAL values that counts; a rectangle no wider or higher
// than it has no area.
constexpr REAL REAL_EPSILON = 1.192092896e-07F;

// A rectangle: its left and top, and its width and height. The right and bottom edges are not
// part of it (Contains).
struct RectF {
  REAL X = 0, Y = 0, Width = 0, Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  // No wider or no higher than REAL_EPSILON.
  bool IsEmptyArea() const { return Width <= REAL_EPSILON || Height <= REAL_EPSILON; }
  bool Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  bool Contains(const PointF& p) const { return Contains(p.X, p.Y); }
  // The other rectangle lies wholly inside this one (edges may touch).
  bool Contains(const RectF& r) const {
    return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
  }
  // The two share some area.
  bool IntersectsWith(const RectF& r) const {
    return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() && GetBottom() > r.GetTop();
  }
  // The overlap of a and b into c; false when it has no area (c is then what is left of it).
  static bool Intersect(RectF& c, const RectF& a, const RectF& b) {
    const REAL right = a.GetRight() < b.GetRight() ? a.GetRight() : b.GetRight();
    const REAL bottom = a.GetBottom() < b.GetBottom() ? a.GetBottom() : b.GetBottom();
    const REAL left = a.GetLeft() > b.GetLeft() ? a.GetLeft() : b.GetLeft();
    const REAL top = a.GetTop() > b.GetTop() ? a.GetTop() : b.GetTop();
    c = RectF(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  // The smallest rectangle that holds a and b, empty ones included, into c; false when it has no
  // area.
  static bool Union(RectF& c, const RectF& a, const RectF& b) {
    const REAL right = a.GetRight() > b.GetRight() ? a.GetRight() : b.GetRight();
    const REAL bottom = a.GetBottom() > b.GetBottom() ? a.GetBottom() : b.GetBottom();
    const REAL left = a.GetLeft() < b.GetLeft() ? a.GetLeft() : b.GetLeft();
    const REAL top = a.GetTop() < b.GetTop() ? a.GetTop() : b.GetTop();
    c = RectF(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  friend bool operator==(const RectF&, const RectF&) = default;
};

// The bounding rectangle of a and b, where a rectangle without area (IsEmptyArea) counts for
// nothing: the other is the answer.
inline RectF UnionOfAreas(const RectF& a, const RectF& b) {
  if (a.IsEmptyArea()) return b;
  if (b.IsEmptyArea()) return a;
  RectF c;
  RectF::Union(c, a, b);
  return c;
}
// The overlap of a and b; an empty rectangle at the origin when they do not overlap.
inline RectF IntersectionOf(const RectF& a, const RectF& b) {
  RectF c;
  return RectF::Intersect(c, a, b) ? c : RectF();
}

class Graphics;
class GraphicsPath;

}  // namespace Gdiplus
