// Start-up, text conversion, matrices, paths (with the Clipper outline and widening that
// libgdiplus lacks) and regions.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/Sanitizers.h"
#include "platform/gdiplus/Gdiplus.h"

#if defined(WB_ADDRESS_SANITIZER)
// Under LeakSanitizer: once GDI+ has matched a font, fontconfig keeps its caches and patterns for
// the life of the process; they are not ours to free. Weak, so that a program that also carries
// the Ruby host's list (ruby/RubyInterpreterStart.cpp, which names fontconfig too) takes that one.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" __attribute__((weak)) const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace Gdiplus {

// ============================================================================================
// Start-up
// ============================================================================================

namespace {
// Guards g_token and g_started, so starting, stopping and asking cannot overlap. The font count
// below is atomic instead and is not covered by this lock.
std::mutex g_startLock;
UINT_PTR g_token = 0;
bool g_started = false;
}  // namespace

// Outside the unnamed namespace, so other source files can share the counter. Shutdown refuses to
// stop GDI+ while it is not zero.
std::atomic<int> g_liveFontObjects{0};

// Calls are not counted: a second Startup only answers Ok, and a single Shutdown ends them all.
// After a failure g_started stays false, so the next call tries again.
Status Startup() {
  std::lock_guard<std::mutex> lock(g_startLock);
  if (g_started) return Ok;
  GdiplusStartupInput input;
  CLibraryCacheScope caches;
  const GpStatus s = GdiplusStartup(&g_token, &input, nullptr);
  g_started = s == Ok;
  return static_cast<Status>(s);
}

// The request is dropped, not postponed, while font objects are alive: nothing here repeats it
// when the count reaches zero, so the caller has to call again. IsStarted tells whether the stop
// took place.
void Shutdown() {
  std::lock_guard<std::mutex> lock(g_startLock);
  if (!g_started || g_liveFontObjects.load() != 0) return;
  GdiplusShutdown(g_token);
  g_started = false;
}

bool IsStarted() {
  std::lock_guard<std::mutex> lock(g_startLock);
  return g_started;
}

int LiveFontObjects() { return g_liveFontObjects.load(); }

// Reads the bytes as Windows-1252. A negative length means the text ends at its first NUL, while a
// given length is taken as it is, so 3 bytes holding a, NUL and b are all decoded. Null text gives
// an empty string.
std::u16string AnsiToWide(const char* text, int length) {
  std::u16string out;
  if (!text) return out;
  const std::string_view bytes = length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
  wb::DecodeCodePage(1252, bytes, out);
  return out;
}

// ============================================================================================
// Matrix
// ============================================================================================

Matrix::Matrix() { Set(GdipCreateMatrix(&m_native)); }
Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  Set(GdipCreateMatrix2(m11, m12, m21, m22, dx, dy, &m_native));
}
// The handle is null when the native creation failed, so there may be nothing to delete.
Matrix::~Matrix() {
  if (m_native) GdipDeleteMatrix(m_native);
}
// The caller owns the new object and must delete it. A failed native clone gives null, so the
// result has to be tested before use.
Matrix* Matrix::Clone() const {
  GpMatrix* clone = CloneWith(GdipCloneMatrix);
  return clone ? new Matrix(clone) : nullptr;
}
Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order) { return Set(GdipTranslateMatrix(m_native, dx, dy, order)); }
Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order) { return Set(GdipScaleMatrix(m_native, sx, sy, order)); }
Status Matrix::Rotate(REAL angle, MatrixOrder order) { return Set(GdipRotateMatrix(m_native, angle, order)); }
// The caller provides room for six values, which arrive as m11, m12, m21, m22, dx, dy, the order
// the six-value constructor takes.
Status Matrix::GetElements(REAL* six) const { return Set(GdipGetMatrixElements(m_native, six)); }

// ============================================================================================
// GraphicsPath
// ============================================================================================

GraphicsPath::GraphicsPath(FillMode fillMode) { Set(GdipCreatePath(fillMode, &m_native)); }
GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode) {
  // With no points an empty path is made and neither array is read, so both may be null in that
  // case.
  if (count <= 0)
    Set(GdipCreatePath(fillMode, &m_native));
  else
    Set(GdipCreatePath2(points, types, count, fillMode, &m_native));
}
GraphicsPath::~GraphicsPath() {
  if (m_native) GdipDeletePath(m_native);
}
GraphicsPath* GraphicsPath::Clone() const {
  GpPath* clone = CloneWith(GdipClonePath);
  return clone ? new GraphicsPath(clone) : nullptr;
}
Status GraphicsPath::Reset() { return Set(GdipResetPath(m_native)); }
FillMode GraphicsPath::GetFillMode() const { return static_cast<FillMode>(Read<INT>(GdipGetPathFillMode, FillModeAlternate)); }
Status GraphicsPath::SetFillMode(FillMode mode) { return Set(GdipSetPathFillMode(m_native, mode)); }
Status GraphicsPath::StartFigure() { return Set(GdipStartPathFigure(m_native)); }
Status GraphicsPath::CloseFigure() { return Set(GdipClosePathFigure(m_native)); }
Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) { return Set(GdipAddPathLine(m_native, x1, y1, x2, y2)); }
Status GraphicsPath::AddLines(const PointF* points, INT count) { return Set(GdipAddPathLine2(m_native, points, count)); }
Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  return Set(GdipAddPathArc(m_native, x, y, w, h, start, sweep));
}
Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
  return Set(GdipAddPathBezier(m_native, x1, y1, x2, y2, x3, y3, x4, y4));
}
Status GraphicsPath::AddCurve(const PointF* points, INT count, REAL tension) {
  return Set(GdipAddPathCurve2(m_native, points, count, tension));
}
Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h) { return Set(GdipAddPathEllipse(m_native, x, y, w, h)); }
Status GraphicsPath::AddRectangle(const RectF& r) { return Set(GdipAddPathRectangle(m_native, r.X, r.Y, r.Width, r.Height)); }
Status GraphicsPath::AddPolygon(const PointF* points, INT count) { return Set(GdipAddPathPolygon(m_native, points, count)); }
Status GraphicsPath::AddPath(const GraphicsPath* path, BOOL connect) {
  return Set(GdipAddPathPath(m_native, path ? path->m_native : nullptr, connect));
}
Status GraphicsPath::Flatten(const Matrix* matrix, REAL flatness) {
  return Set(GdipFlattenPath(m_native, matrix ? matrix->Native() : nullptr, flatness));
}
// No matrix counts as the identity: the path stays as it is and the answer is Ok, without a native
// call.
Status GraphicsPath::Transform(const Matrix* matrix) {
  if (!matrix) return Set(Ok);
  return Set(GdipTransformPath(m_native, matrix->Native()));
}
Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const {
  return Set(GdipGetPathWorldBounds(m_native, bounds, matrix ? matrix->Native() : nullptr, pen ? pen->Native() : nullptr));
}
// libgdiplus answers for a point displaced by about a pixel; the test runs here instead, on the
// flattened figures (each closed), by the path's fill rule.
BOOL GraphicsPath::IsVisible(REAL x, REAL y) const {
  // Flattening rewrites a path in place, so the test works on a copy and the curves of this path
  // survive.
  std::unique_ptr<GraphicsPath> flat(Clone());
  if (!flat) return FALSE;
  // Curves become straight chords that stray from them by about 0.05 units at most, so only
  // straight edges need testing below.
  flat->Flatten(nullptr, 0.05f);
  const std::vector<PointF> points = flat->GetPoints();
  const std::vector<BYTE> types = flat->GetTypes();
  // Both counts are kept in the same pass over all figures; the fill mode picks one of them at the
  // end.
  int winding = 0, crossings = 0;
  size_t start = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    // The low three bits of a type give the kind of point, and 0 begins a new figure. Point i is
    // therefore the last of its figure when the next one has kind 0. The size test comes first so
    // that types[i + 1] is not read past the end.
    const bool last = i + 1 == points.size() || (types[i + 1] & 0x07) == 0;
    if (!last) continue;
    for (size_t k = start; k <= i; ++k) {
      const PointF& a = points[k];
      // After the last point the edge runs back to the first, which closes figures that were left
      // open.
      const PointF& b = points[k == i ? start : k + 1];
      // An end lying exactly on y counts with the smaller Y values, so a corner is not counted
      // twice. With y = 5, the edge from Y 0 to 5 gives no crossing and the next from 5 to 10
      // gives one. Horizontal edges fail the test, which also keeps the division below from having
      // a zero divisor.
      if ((a.Y <= y) != (b.Y <= y)) {
        // X where the edge meets the horizontal line through the point. From (0,0) to (10,20) with
        // y = 5 it is 0 + 5 * 10 / 20 = 2.5, so x = 2 has the edge to its right and counts it, and
        // x = 3 does not.
        const REAL cross = a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
        if (x < cross) {
          ++crossings;
          winding += b.Y > a.Y ? 1 : -1;
        }
      }
    }
    start = i + 1;
  }
  // Two nested squares drawn in the same direction give a point in the inner one a winding of 2
  // and 2 crossings: inside by the winding rule, outside by the alternate rule.
  return (GetFillMode() == FillModeWinding ? winding != 0 : (crossings & 1) != 0) ? TRUE : FALSE;
}
INT GraphicsPath::GetPointCount() const { return Read<INT>(GdipGetPointCount, 0); }
Status GraphicsPath::GetPathPoints(PointF* points, INT count) const { return Set(GdipGetPathPoints(m_native, points, count)); }
Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const { return Set(GdipGetPathTypes(m_native, types, count)); }
std::vector<PointF> GraphicsPath::GetPoints() const {
  std::vector<PointF> points(static_cast<size_t>(GetPointCount()));
  if (!points.empty()) GetPathPoints(points.data(), static_cast<INT>(points.size()));
  return points;
}
std::vector<BYTE> GraphicsPath::GetTypes() const {
  std::vector<BYTE> types(static_cast<size_t>(GetPointCount()));
  if (!types.empty()) GetPathTypes(types.data(), static_cast<INT>(types.size()));
  return types;
}

namespace {

// Clipper works in integers: 1/256 of a unit is fine enough for drawing.
constexpr double kClipperScale = 256.0;

// One run of connected points, already scaled to Clipper's integers. Widen uses the closed flag to
// choose between a ring and a line with ends; Outline ignores it.
struct Figure {
  ClipperLib::Path points;
  bool closed = false;
};

// The figures of a flattened copy of the path (transformed first when a matrix is given).
std::vector<Figure> FlattenedFigures(const GraphicsPath& source, const Matrix* matrix, REAL flatness) {
  std::vector<Figure> figures;
  std::unique_ptr<GraphicsPath> flat(source.Clone());
  if (!flat) return figures;
  // The matrix is applied here, so the points read back are already transformed and must not be
  // transformed again.
  flat->Flatten(matrix, flatness);
  const std::vector<PointF> points = flat->GetPoints();
  const std::vector<BYTE> types = flat->GetTypes();
  for (size_t i = 0; i < points.size() && i < types.size(); ++i) {
    // The test for an empty list makes sure that back() below has a figure to return, even if the
    // first type is not a start.
    if ((types[i] & 0x07) == 0 || figures.empty()) figures.emplace_back();
    // Rounds to the nearest step, with halves away from zero: 1.5 becomes 384, and -0.3 becomes
    // -76.8 and then -77.
    figures.back().points.emplace_back(static_cast<ClipperLib::cInt>(std::lround(points[i].X * kClipperScale)),
                                       static_cast<ClipperLib::cInt>(std::lround(points[i].Y * kClipperScale)));
    // The 0x80 bit marks the point that closes its figure.
    if (types[i] & 0x80) figures.back().closed = true;
  }
  return figures;
}

// Turns a Clipper result back into drawing units and makes it the whole content of the path.
// Clipper gives holes the opposite direction to the outlines around them, so under the winding
// rule they cancel to zero and stay open.
Status ReplaceWithPolygons(GraphicsPath& path, const ClipperLib::Paths& polygons) {
  // The reset has to come before the fill mode is set, because resetting a path also puts its fill
  // mode back to alternate.
  path.Reset();
  path.SetFillMode(FillModeWinding);
  for (const ClipperLib::Path& polygon : polygons) {
    // Fewer than three points enclose no area, and GDI+ refuses such a polygon.
    if (polygon.size() < 3) continue;
    std::vector<PointF> points;
    points.reserve(polygon.size());
    for (const ClipperLib::IntPoint& p : polygon)
      points.emplace_back(static_cast<REAL>(p.X / kClipperScale), static_cast<REAL>(p.Y / kClipperScale));
    path.AddPolygon(points.data(), static_cast<INT>(points.size()));
  }
  return path.GetLastStatus();
}

}  // namespace

// Merges the figures into outlines that no longer overlap. Each figure is treated as closed, and
// those with fewer than three points are dropped.
Status GraphicsPath::Outline(const Matrix* matrix, REAL flatness) {
  ClipperLib::Paths subject;
  for (Figure& f : FlattenedFigures(*this, matrix, flatness))
    if (f.points.size() >= 3) subject.push_back(std::move(f.points));
  ClipperLib::Clipper clipper;
  clipper.AddPaths(subject, ClipperLib::ptSubject, true);
  ClipperLib::Paths solution;
  // The path is replaced only after the union has succeeded, so on this failure it still holds its
  // old figures.
  if (!clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
    return Set(GenericError);
  return Set(ReplaceWithPolygons(*this, solution));
}

// Replaces the path with the area that a stroke along it would cover. A missing pen is refused
// before anything changes.
Status GraphicsPath::Widen(const Pen* pen, const Matrix* matrix, REAL flatness) {
  if (!pen) return Set(InvalidParameter);
  // A width of zero would give Clipper nothing to offset by. The floor of 1/64 leaves 256 / 64 / 2
  // = 2 integer steps on each side.
  const REAL width = std::max(pen->GetWidth(), 1.0f / 64);
  ClipperLib::JoinType join = ClipperLib::jtMiter;
  if (pen->GetLineJoin() == LineJoinRound) join = ClipperLib::jtRound;
  // This Clipper has no bevel among its join types, so the squared join stands in for it.
  if (pen->GetLineJoin() == LineJoinBevel) join = ClipperLib::jtSquare;
  ClipperLib::EndType openEnd = ClipperLib::etOpenButt;
  // Clipper takes one end type per path, so the start cap decides both ends. Caps other than the
  // round and square kinds keep the butt end.
  const INT cap = pen->GetStartCap();
  if (cap == LineCapRound || cap == LineCapRoundAnchor) openEnd = ClipperLib::etOpenRound;
  if (cap == LineCapSquare || cap == LineCapSquareAnchor) openEnd = ClipperLib::etOpenSquare;
  // The first value is the miter limit, the second how far round joins and caps may stray from a
  // true arc, in scaled units. A flatness of 0.25 gives 0.25 * 256 * 0.25 = 16, or 1/16 of a
  // drawing unit. The floor of 0.01 keeps a flatness of zero from asking for an endless number of
  // steps.
  ClipperLib::ClipperOffset offset(4.0, 0.25 * kClipperScale * std::max(flatness, 0.01f));
  for (Figure& f : FlattenedFigures(*this, matrix, flatness)) {
    if (f.points.empty()) continue;
    // A closed figure becomes a ring with an outer and an inner edge, without caps.
    offset.AddPath(f.points, join, f.closed ? ClipperLib::etClosedLine : openEnd);
  }
  ClipperLib::Paths solution;
  // The offset goes to both sides of the line, hence half the width: a pen of 3 gives 3 * 256 / 2
  // = 384 steps, which is 1.5 units each way.
  offset.Execute(solution, width * kClipperScale / 2);
  return Set(ReplaceWithPolygons(*this, solution));
}

// ============================================================================================
// Region
// ============================================================================================

Region::Region() { Set(GdipCreateRegion(&m_native)); }
Region::Region(const RectF& rect) { Set(GdipCreateRegionRect(&rect, &m_native)); }
Region::Region(const GraphicsPath* path) { Set(GdipCreateRegionPath(path ? path->Native() : nullptr, &m_native)); }
Region::~Region() {
  if (m_native) GdipDeleteRegion(m_native);
}
// As with the other clones, the caller deletes the result, and null means that the native clone
// failed.
Region* Region::Clone() const {
  GpRegion* clone = CloneWith(GdipCloneRegion);
  return clone ? new Region(clone) : nullptr;
}
Status Region::Combine(const RectF& rect, CombineMode mode) { return Set(GdipCombineRegionRect(m_native, &rect, mode)); }
Status Region::Combine(const GraphicsPath* path, CombineMode mode) {
  return Set(GdipCombineRegionPath(m_native, path ? path->Native() : nullptr, mode));
}
// Changes this region in place and only reads the other one. For modes such as exclude the order
// matters: this region is the left operand.
Status Region::Combine(const Region* region, CombineMode mode) {
  return Set(GdipCombineRegionRegion(m_native, region ? region->m_native : nullptr, mode));
}
Status Region::GetBounds(RectF* rect) const { return Set(GdipGetRegionBounds(m_native, nullptr, rect)); }
BOOL Region::IsVisible(REAL x, REAL y) const {
  // Stays FALSE if the native call fails, so a failure looks like a point outside unless the
  // status is read too.
  BOOL result = FALSE;
  Set(GdipIsVisibleRegionPoint(m_native, x, y, nullptr, &result));
  return result;
}

// ============================================================================================
// ImageAttributes
// ============================================================================================

ImageAttributes::ImageAttributes() { Set(GdipCreateImageAttributes(&m_native)); }
ImageAttributes::~ImageAttributes() {
  if (m_native) GdipDisposeImageAttributes(m_native);
}
Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags, ColorAdjustType type) {
  // TRUE switches the adjustment on for the given type. The null is the separate matrix for greys,
  // which is not supplied.
  return Set(GdipSetImageAttributesColorMatrix(m_native, type, TRUE, matrix, nullptr, flags));
}

}  // namespace Gdiplus
