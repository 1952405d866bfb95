/*
 * Answers geometric questions about a link, edits its bend points, and judges whether a link
 * between two connectors may be made. Geometry starts from GetPathPoints, which gives the output's
 * position, the bends and the input's position in unzoomed units; the hit tests and distances
 * scale these by z and hand them to GDI+ as a curve. Edits go the other way, dividing view points
 * by z and rounding them before they reach the link's stored bends. CLinkHandle tolerates a null
 * link and answers with empty or default values. CLinkRecord describes a link by its items and
 * connector indexes, so it can be tested with CanLink before the link exists and looked up with
 * FindLink afterwards.
 */
#include "editor/items/LinkHandle.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "catalogue/ConnectorTypes.h"
#include "engine/StreamEndPoint.h"
#include "engine/EditorSessionFace.h"
#include "engine/EngineSchematic.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModelSettings.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

// The link's curve in view pixels, or none for a link without both ends.
bool MakeCurve(const CLinkHandle& h, float z, Gdiplus::GraphicsPath& path) {
  std::vector<PointF> points;
  h.GetPathPoints(points);
  if (points.size() < 2) return false;
  for (PointF& p : points) p = PointF(p.X * z, p.Y * z);
  path.AddCurve(points.data(), static_cast<INT>(points.size()), h.GetTension());
  return true;
}

float LineWidth(float z) { return GetSchematicStyle(StyleIds::FloatLinkWidth).GetNumber() * z; }

// Liang-Barsky: whether the segment a-b has a point inside the rectangle (edges included).
bool SegmentMeetsRect(PointF a, PointF b, const RectF& r) {
  // t0 to t1 is the stretch of the segment not yet cut away, as fractions of its length. For a =
  // (0,5), b = (10,5) and a rectangle from x 4 to 6 and y 0 to 10, the left edge raises t0 to 0.4
  // and the right edge lowers t1 to 0.6; a stretch remains, so they meet.
  float t0 = 0, t1 = 1;
  const float dx = b.X - a.X, dy = b.Y - a.Y;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a.X - r.X, r.GetRight() - a.X, a.Y - r.Y, r.GetBottom() - a.Y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it lies wholly on one side, and dividing by p
    // would fail. A segment of length zero takes this branch for all four edges and becomes a
    // plain point test.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const float t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// The path points times the zoom.
std::vector<PointF> ViewPoints(const CLinkHandle& h, float z) {
  std::vector<PointF> points;
  h.GetPathPoints(points);
  for (PointF& p : points) p = PointF(p.X * z, p.Y * z);
  return points;
}

// Segment i of the cardinal spline through the points as the Bezier GDI+ makes of it: each
// point's tangent is tension / 3 times the chord of its neighbours (at the ends, of the end
// segment).
void AddSplineSegment(Gdiplus::GraphicsPath& path, const std::vector<PointF>& p, size_t i, float tension) {
  const size_t n = p.size();
  auto tangent = [&](size_t k) {
    const PointF& before = p[k == 0 ? 0 : k - 1];
    const PointF& after = p[k + 1 == n ? n - 1 : k + 1];
    const float c = tension / 3;
    return PointF(c * (after.X - before.X), c * (after.Y - before.Y));
  };
  // For points at x = 0, 30 and 60 on one line and tension 0.5, the tangents are 5 at the first
  // point and 10 at the second, so segment 0 gets its control points at x = 5 and x = 20. At
  // tension 0 the control points fall on the ends and the segment is straight.
  const PointF t0 = tangent(i), t1 = tangent(i + 1);
  path.AddBezier(p[i].X, p[i].Y, p[i].X + t0.X, p[i].Y + t0.Y, p[i + 1].X - t1.X, p[i + 1].Y - t1.Y, p[i + 1].X,
                 p[i + 1].Y);
}

// The clamp comes before the cast so that a point dragged too far stops at 0 or 32767 and does not
// wrap around in a short. A view value of 130 at zoom 8 gives 16.25, stored as 16.
short GridCoordinate(float v, float z) { return static_cast<short>(std::clamp(std::round(v / z), 0.0f, 32767.0f)); }

}  // namespace

// Appends to the vector without clearing it. A link lacking an end adds nothing, not even its
// bends, which callers recognise by finding fewer than two points.
void CLinkHandle::GetPathPoints(std::vector<PointF>& points) const {
  if (!m_link || !m_link->GetOutput() || !m_link->GetInput()) return;
  points.reserve(points.size() + 4);
  points.push_back(m_link->GetOutput()->GetPosition());
  if (const CLinkPoints* bends = m_link->GetPoints())
    for (int i = 0; i < bends->GetCount(); ++i) points.emplace_back(bends->GetX(i), bends->GetY(i));
  points.push_back(m_link->GetInput()->GetPosition());
}

std::vector<PointF> CLinkHandle::GetBendPoints(float z) const {
  std::vector<PointF> out;
  if (const CLinkPoints* bends = m_link ? m_link->GetPoints() : nullptr)
    for (int i = 0; i < bends->GetCount(); ++i) out.emplace_back(bends->GetX(i) * z, bends->GetY(i) * z);
  return out;
}

// Tension 0 makes GDI+ join the points by straight lines, so a straight link still passes through
// its bends.
float CLinkHandle::GetTension() const { return m_link && !m_link->IsStraight() ? wb::LinkCurvature() : 0.0f; }

// Measured unzoomed and scaled at the end. A curve with bends can swing outside its points, so
// GDI+ has to measure it; with only two points the curve is a straight line at any tension and the
// box between them is enough.
RectF CLinkHandle::GetBounds(float z) const {
  std::vector<PointF> points;
  GetPathPoints(points);
  if (points.size() < 2) return RectF();
  RectF r;
  if (HasBendPoints()) {
    Gdiplus::GraphicsPath path;
    path.AddCurve(points.data(), static_cast<INT>(points.size()), GetTension());
    path.GetBounds(&r);
  } else {
    const PointF a = points.front(), b = points.back();
    r = RectF(std::min(a.X, b.X), std::min(a.Y, b.Y), std::fabs(b.X - a.X), std::fabs(b.Y - a.Y));
  }
  return RectF(r.X * z, r.Y * z, r.Width * z, r.Height * z);
}

// When the session has no current module, the root module counts as the open one. The hit tests
// built on this ignore links lying in any other module.
bool CLinkHandle::InOpenModule() const {
  if (!m_link || !m_link->GetModule()) return false;
  CSynth* synth = m_link->GetModule()->GetSynth();
  const CInstCustom* open = synth ? (SessionOf(*synth).GetCurrentModule() ? SessionOf(*synth).GetCurrentModule() : RootModuleOf(*synth)) : nullptr;
  return open == m_link->GetModule();
}

// extraWidth is added after the zoom, so the additional reach is the same number of view pixels at
// every zoom. Widening turns the curve into the outline of a thick line, and the point is tested
// against that area.
bool CLinkHandle::HitTest(PointF view, float z, float extraWidth) const {
  if (!InOpenModule()) return false;
  Gdiplus::GraphicsPath path;
  if (!MakeCurve(*this, z, path)) return false;
  Gdiplus::Pen pen(0xFF000000u, LineWidth(z) + extraWidth);
  path.Widen(&pen, nullptr, 0.25f);
  return path.IsVisible(view.X, view.Y) != FALSE;
}

bool CLinkHandle::IntersectsRect(const RectF& view, float z) const {
  if (!InOpenModule()) return false;
  Gdiplus::GraphicsPath path;
  if (!MakeCurve(*this, z, path)) return false;
  // The flattened curve against the rectangle grown by half the line's width.
  path.Flatten(nullptr, 0.25f);
  const std::vector<PointF> points = path.GetPoints();
  const float half = LineWidth(z) / 2;
  const RectF r(view.X - half, view.Y - half, view.Width + 2 * half, view.Height + 2 * half);
  for (size_t i = 0; i + 1 < points.size(); ++i)
    if (SegmentMeetsRect(points[i], points[i + 1], r)) return true;
  // A path flattened to a single point has no segments for the loop, so it is tested as a segment
  // of length zero.
  return points.size() == 1 && SegmentMeetsRect(points[0], points[0], r);
}

void CLinkHandle::AppendBendPoints(std::vector<PointF>& points) const {
  if (const CLinkPoints* bends = m_link ? m_link->GetPoints() : nullptr)
    for (int i = 0; i < bends->GetCount(); ++i) points.emplace_back(bends->GetX(i), bends->GetY(i));
}

// Segment i runs from path point i to i + 1, where point 0 is the output, so i is also the place a
// new bend on it takes among the bends. The segments are widened one by one because the outline of
// the whole curve would not tell which part was hit. Where neighbours overlap at a joint, the
// lower index wins.
int CLinkHandle::HitSegment(PointF view, float z) const {
  const std::vector<PointF> points = ViewPoints(*this, z);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    Gdiplus::GraphicsPath segment;
    AddSplineSegment(segment, points, i, GetTension());
    Gdiplus::Pen pen(0xFF000000u, LineWidth(z) + 4);
    segment.Widen(&pen, nullptr, 0.25f);
    if (segment.IsVisible(view.X, view.Y)) return static_cast<int>(i);
  }
  return -1;
}

int CLinkHandle::InsertBendPoint(PointF view, float z) const {
  if (z <= 0) return -1;
  const int i = HitSegment(view, z);
  if (i < 0) return -1;
  // Reached only after a hit, which also proves that m_link is set, since a null link has no
  // segments.
  CLinkPoints* bends = m_link->MakePoints();
  const float x = std::round(view.X / z), y = std::round(view.Y / z);
  // With two bends there are segments 0, 1 and 2. A hit on 1 inserts between the bends; a hit on
  // 2, the stretch to the input, equals the count and so appends. In both cases the new bend ends
  // up at index i.
  if (i < bends->GetCount())
    bends->Insert(i, x, y);
  else
    bends->Add(x, y);
  return i;
}

// The distance is in view pixels. Without both ends the result is a huge number, and nearest and
// normal keep the defaults set first.
float CLinkHandle::DistanceTo(PointF view, float z, PointF* nearest, PointF* normal) const {
  if (nearest) *nearest = PointF(0, 0);
  if (normal) *normal = PointF(0, 1);
  const std::vector<PointF> points = ViewPoints(*this, z);
  if (points.size() < 2) return 1e38f;
  Gdiplus::GraphicsPath path;
  path.AddCurve(points.data(), static_cast<INT>(points.size()), GetTension());
  // The tolerance grows with the zoom, so the flattened curve stays equally close to the true one
  // in unzoomed units.
  path.Flatten(nullptr, z * 0.125f);
  const std::vector<PointF> flat = path.GetPoints();
  // Every segment of the flattened curve, its ends included.
  float best = 3.4e38f;
  for (size_t i = 0; i + 1 < flat.size(); ++i) {
    const PointF a = flat[i], d(flat[i + 1].X - a.X, flat[i + 1].Y - a.Y);
    const float length2 = d.X * d.X + d.Y * d.Y;
    // Projects the point onto the segment and clamps it to the ends. For a segment from (0,0) to
    // (10,0) and the point (4,3), t is 0.4, the nearest point is (4,0) and e is 9, giving a
    // distance of 3. A segment of length zero uses its start and avoids the division.
    const float t = length2 > 0 ? std::clamp(((view.X - a.X) * d.X + (view.Y - a.Y) * d.Y) / length2, 0.0f, 1.0f) : 0.0f;
    const PointF on(a.X + t * d.X, a.Y + t * d.Y);
    const float e = (view.X - on.X) * (view.X - on.X) + (view.Y - on.Y) * (view.Y - on.Y);
    if (e >= best) continue;
    best = e;
    if (nearest) *nearest = on;
    // The normal follows the direction from output to input, not the side the point is on: a
    // segment running right gives (0,-1). A segment of length zero has no direction, so the
    // previous normal stays.
    if (normal && length2 > 0) {
      const float length = std::sqrt(length2);
      *normal = PointF(d.Y / length, -d.X / length);
    }
  }
  return std::sqrt(best);
}

// The offset is in unzoomed units, unlike the view points that the neighbouring methods take.
void CLinkHandle::OffsetBendPoints(PointF gridOffset) const {
  if (CLinkPoints* bends = m_link ? m_link->GetPoints() : nullptr) bends->Offset(gridOffset.X, gridOffset.Y);
}

void CLinkHandle::RemoveBendPoint(int i) const {
  CLinkPoints* bends = m_link ? m_link->GetPoints() : nullptr;
  if (!bends || i < 0 || i >= bends->GetCount()) return;
  bends->Remove(i);
}

void CLinkHandle::MoveBendPoint(int i, PointF view, float z) const {
  CLinkPoints* bends = m_link ? m_link->GetPoints() : nullptr;
  if (!bends || z <= 0 || i < 0 || i >= bends->GetCount()) return;
  bends->Set(i, GridCoordinate(view.X, z), GridCoordinate(view.Y, z));
}

// Replaces all bends; the list must not contain the link's two ends. An empty list clears the
// bends that exist and does not call MakePoints.
void CLinkHandle::SetBendPoints(const std::vector<PointF>& view, float z) const {
  if (!m_link || z <= 0) return;
  if (view.empty()) {
    if (CLinkPoints* bends = m_link->GetPoints()) bends->Clear();
    return;
  }
  CLinkPoints* bends = m_link->MakePoints();
  bends->Clear();
  for (const PointF& p : view) bends->Add(std::round(p.X / z), std::round(p.Y / z));
}

// Each bend is caught within a square whose size follows the zoom. With a proximity of 3 at zoom
// 2, a bend at x = 100 is hit from 94 up to but not including 106. Where squares overlap, the
// lowest index wins.
int CLinkHandle::FindBendPoint(PointF view, float z, PointF* found) const {
  const std::vector<PointF> bends = GetBendPoints(z);
  const float r = z * GetSchematicStyle(StyleIds::FloatLinkControlPointProximity).GetNumber();
  for (size_t i = 0; i < bends.size(); ++i) {
    const PointF& p = bends[i];
    if (p.X - r <= view.X && view.X < p.X + r && p.Y - r <= view.Y && view.Y < p.Y + r) {
      if (found) *found = p;
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool CLinkHandle::HasBendPoints() const { return m_link && m_link->GetPoints() && m_link->GetPoints()->GetCount() > 0; }
bool CLinkHandle::IsForcedStraight() const { return m_link && m_link->IsStraight(); }
void CLinkHandle::SetForcedStraight(bool straight) const {
  if (m_link) m_link->SetStraight(straight);
}
bool CLinkHandle::IsBlockingTriggers() const { return m_link && m_link->BlocksTriggers(); }
void CLinkHandle::SetBlockingTriggers(bool block) const {
  if (m_link) m_link->SetBlocksTriggers(block);
}
bool CLinkHandle::IsFrozen() const { return m_link && m_link->IsFrozen(); }

CItemHandle CLinkHandle::GetOutputItem() const {
  return CItemHandle(m_link && m_link->GetOutput() ? m_link->GetOutput()->GetOwner() : nullptr);
}
CItemHandle CLinkHandle::GetInputItem() const {
  return CItemHandle(m_link && m_link->GetInput() ? m_link->GetInput()->GetOwner() : nullptr);
}
// For a null link the number and index are 0, which a real link may also have, while the two
// orders give -1.
int CLinkHandle::GetOutputNumber() const { return m_link ? m_link->GetOutputNumber() : 0; }
int CLinkHandle::GetInputIndex() const { return m_link ? m_link->GetInputIndex() : 0; }
int CLinkHandle::GetOutputOrder() const { return m_link ? m_link->GetOutputOrder() : -1; }
int CLinkHandle::GetInputOrder() const { return m_link ? m_link->GetInputOrder() : -1; }
PointF CLinkHandle::GetOutputPoint() const {
  return m_link && m_link->GetOutput() ? m_link->GetOutput()->GetPosition() : PointF(0, 0);
}
PointF CLinkHandle::GetInputPoint() const {
  return m_link && m_link->GetInput() ? m_link->GetInput()->GetPosition() : PointF(0, 0);
}

int CLinkHandle::GetOutputType() const { return m_link && m_link->GetOutput() ? m_link->GetOutput()->GetType() : 0; }

Gdiplus::ARGB CLinkHandle::GetColor(float t) const {
  return m_link ? m_link->GetColor(t) : GetSchematicStyle(StyleIds::ColorLinkDefault).GetColour();
}

Gdiplus::ARGB CLinkHandle::GetAccentColor(float t) const {
  return m_link ? m_link->GetAccentColor(t) : GetSchematicStyle(StyleIds::ColorLinkContrastDefault).GetColour();
}

Gdiplus::ARGB CLinkRecord::GetColor(float t) const {
  // Connector numbers count the inputs first, so output 0 of an item with three inputs is
  // connector 3. A negative output index would land on an input, which the next line answers with
  // the default colour.
  const CConnectorBase* output = m_from.Connectors().GetConnector(m_from.Connectors().GetInputCount() + m_outputIndex);
  return output && !output->IsInput() ? output->GetColourAt(t) : GetSchematicStyle(StyleIds::ColorLinkDefault).GetColour();
}

// The output is kept as an index among the outputs: connector 5 of an item with three inputs is
// stored as 2. Adding the current input count gives the number back, so the record still means the
// same output after the item gains or loses an input.
CLinkRecord::CLinkRecord(const CItemHandle& from, int outputNumber, const CItemHandle& to, int inputIndex)
    : m_from(from),
      m_to(to),
      m_outputIndex(outputNumber - from.Connectors().GetInputCount()),
      m_inputIndex(inputIndex) {}

CLinkRecord::CLinkRecord(CLink* link) {
  if (!link) return;
  const CLinkHandle h(link);
  m_from = h.GetOutputItem();
  m_to = h.GetInputItem();
  // m_from must be set before this line, since its input count turns the connector number into an
  // output index.
  m_outputIndex = link->GetOutputNumber() - m_from.Connectors().GetInputCount();
  m_inputIndex = link->GetInputIndex();
}

CLink* CLinkRecord::FindLink() const {
  // This check has to come first: the loop below uses the target item and its input without
  // testing them for null.
  if (!m_to.Connectors().IsInputIndex(m_inputIndex)) return nullptr;
  const CConnectorBase* output = m_from.Connectors().GetConnector(m_from.Connectors().GetInputCount() + m_outputIndex);
  if (!output) return nullptr;
  // The search goes through the input's links and compares output connectors by pointer; when two
  // links join the same pair, the first in the input's list is returned.
  for (CLink* link : m_to.GetItem()->GetInput(m_inputIndex)->GetLinks())
    if (link->GetOutput() == output) return link;
  return nullptr;
}

namespace {

bool OneOf(int type, std::initializer_list<int> types) { return std::find(types.begin(), types.end(), type) != types.end(); }

// Different concrete types that a link may join, output type d to input type e.
bool Convertible(int d, int e) {
  using namespace ConnectorTypes;
  // The rules have a direction: a Midi output may feed a String input, but no rule lets String
  // feed Midi. Equal types and Template ends do not arrive here, as CanLink settles them first.
  auto in = [](int type, int typeClass) { return IsConnectorTypeInClass(type, typeClass); };
  const bool streamOrMemoryD = in(d, ClassStream) || in(d, ClassMemory);
  const bool streamOrMemoryE = in(e, ClassStream) || in(e, ClassMemory);
  if (OneOf(d, {String, Float, Int, Boolean}) && OneOf(e, {String, Float, Int, Boolean})) return true;
  if (d == Trigger && !streamOrMemoryE) return true;
  if (e == Trigger && !streamOrMemoryD) return true;
  if (OneOf(d, {Float, Int, Boolean, Value}) && in(e, ClassStream)) return true;
  // These three rules let the adaptable class meet both poly and mono, but none of them joins poly
  // directly to mono or the reverse.
  if (in(d, ClassAdaptableStream) && (in(e, ClassPoly) || in(e, ClassMono) || in(e, ClassAdaptableStream))) return true;
  if (in(d, ClassPoly) && (in(e, ClassPoly) || in(e, ClassAdaptableStream))) return true;
  if (in(d, ClassMono) && (in(e, ClassMono) || in(e, ClassAdaptableStream))) return true;
  if (OneOf(d, {Midi, Poly, Area, FloatArray, IntArray, Preset, PointArray, StringArray, Point}) && e == String) return true;
  if (OneOf(d, {FloatArray, IntArray, StringArray}) && OneOf(e, {Boolean, Float, Int})) return true;
  if (d == String &&
      OneOf(e, {Area, Colour, PaintTool, Font, StringFormat, FloatArray, IntArray, PointArray, StringArray, Point}))
    return true;
  // The general Trigger rule above leaves out memory types, so Mem, MemStereo and MemMono outputs
  // get their way to a Trigger input here. There is no matching rule from Trigger to memory.
  if (OneOf(d, {Mem, MemStereo, MemMono}) && OneOf(e, {Trigger, Mem, MemStereo, MemMono})) return true;
  if (d == Colour && e == PaintTool) return true;
  return OneOf(d, {Float, Int, Boolean}) && OneOf(e, {FloatArray, IntArray, PointArray, StringArray, Point});
}

// A Template end takes the other end's type when it lists no selectable types or lists that one.
bool Selectable(const std::vector<int>& types, int type) {
  return types.empty() || std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

bool CLinkRecord::CanLink() const {
  const int outputNumber = m_from.Connectors().GetInputCount() + m_outputIndex;
  if (!m_from.Connectors().IsOutputNumber(outputNumber) || !m_to.Connectors().IsInputIndex(m_inputIndex)) return false;
  // Holding Shift skips the type rules and the poly check, but not the index check above, so a
  // connector that does not exist is still refused. The answer therefore depends on the keyboard
  // at the moment of the call.
  if (GetKeyState(VK_SHIFT) < 0) return true;
  const int d = m_from.Connectors().GetOutputType(outputNumber), e = m_to.Connectors().GetInputType(m_inputIndex);
  using ConnectorTypes::Template;
  // Two Template ends are equal and fit at once. With one Template end, only that end's list of
  // types is asked, and Convertible is not consulted.
  const bool typesFit = d == e          ? true
                        : d == Template ? Selectable(m_from.Connectors().GetConnectorTypes(outputNumber), e)
                        : e == Template ? Selectable(m_to.Connectors().GetConnectorTypes(m_inputIndex), d)
                                        : Convertible(d, e);
  // The type test comes first, so the costly walk through the stream networks runs only for types
  // that fit.
  return typesFit && !WouldJoinPolyEnds();
}

bool CLinkRecord::WouldJoinPolyEnds() const {
  using namespace ConnectorTypes;
  CInst* from = m_from.GetItem();
  CInst* to = m_to.GetItem();
  CConnectorOut* output = from && m_outputIndex >= 0 ? from->GetOutput(m_outputIndex) : nullptr;
  CConnectorIn* input = to && m_inputIndex >= 0 ? to->GetInput(m_inputIndex) : nullptr;
  const int a = output ? output->GetType() : 0, b = input ? input->GetType() : 0;
  const bool polyA = IsConnectorTypeInClass(a, ClassPoly), polyB = IsConnectorTypeInClass(b, ClassPoly);
  const auto open = [](int type) { return type == Template || type == Stream; };
  // The walk is needed only when both ends are poly, or one is poly and the other is still open
  // (Template or Stream) and could carry poly; other pairs are answered without touching the
  // networks.
  if (!(polyA && polyB) && !(polyA && open(b)) && !(polyB && open(a))) return false;
  // One pass floods the stream networks on both sides; each end point it reaches adds itself.
  CStreamEndPoints found;
  // Both visits use one pass id and one collection, so the end points found on the two sides are
  // judged together.
  const DWORD pass = from->NewTriggerId();
  output->VisitPolyStream(pass, &found);
  input->VisitPolyStream(pass, &found);
  // A rebuild takes the engine's current count as its pass: moved on, it cannot meet the marks
  // this pass left on the links and components.
  from->NewTriggerId();
  // One flag for each kind of end point, standalone or not. The link is objected to only when both
  // kinds turn up; finding none, or several of one kind, gives false.
  bool kinds[2] = {};
  for (IPolyStreamEndPoint* endPoint : found) kinds[endPoint->IsStandalone() ? 1 : 0] = true;
  return kinds[0] && kinds[1];
}

CLinkRecord CLinkRecord::Retarget(const CItemHandle& source, const CItemHandle& target) const {
  CLinkRecord moved;
  moved.m_from = RetargetItemHandle(m_from, source, target);
  moved.m_to = RetargetItemHandle(m_to, source, target);
  // The full connector number is carried over and then reduced by the new item's input count. With
  // two inputs on both items, output index 1 is connector 3 and becomes index 1 again.
  moved.m_outputIndex = m_from.Connectors().GetInputCount() + m_outputIndex - moved.m_from.Connectors().GetInputCount();
  moved.m_inputIndex = m_inputIndex;
  return moved;
}
