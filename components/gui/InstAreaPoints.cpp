// Areas, points, point lists and grid units.
#include "components/gui/InstAreaPoints.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "look/DrawingHelpers.h"
#include "look/GdiplusNames.h"
#include "model/Connector.h"

using namespace ConnectorTypes;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {
// The first file versions whose records of the union and of the grid-unit converters hold their
// connector types.
constexpr int kUnionTypesVersion = 169;
constexpr int kGridTypesVersion = 170;

const RectF* InArea(const CInst& c, int i, DWORD id) {
  CConnectorIn* in = c.GetInput(i);
  return in ? in->GetArea(id) : nullptr;
}
PointF InPoint(const CInst& c, int i, DWORD id) {
  CConnectorIn* in = c.GetInput(i);
  return in ? in->GetPoint(id) : PointF();
}
bool InLinked(const CInst& c, int i) {
  CConnectorIn* in = c.GetInput(i);
  return in && in->HasLinks();
}
void SendFrom(CInst& c, int outputs, DWORD id) {
  for (int i = 0; i < outputs; ++i)
    if (CConnectorOut* out = c.GetOutput(i)) out->SendTrigger(id);
}
}  // namespace

RectF* CInstAreaFromFloat::R2L_GetArea(DWORD id, WORD) {
  // The result lives in a member because a pointer to it is returned; the next pull overwrites it,
  // so a caller that needs it longer has to copy it.
  m_result = RectF(InFloat(0, id), InFloat(1, id), InFloat(2, id), InFloat(3, id));
  return &m_result;
}

float CInstAreaToFloat::R2L_GetFloat(DWORD id, WORD outIndex) {
  const RectF* a = InArea(*this, 0, id);
  if (!a) return 0.0f;
  switch (outIndex) {
    case 0: return a->X;
    case 1: return a->Y;
    case 2: return a->Width;
    case 3: return a->Height;
    default: return 0.0f;
  }
}

RectF* CInstAreaFromPoints::R2L_GetArea(DWORD id, WORD) {
  const PointF p = InPoint(*this, 0, id), q = InPoint(*this, 1, id);
  // The points may come in any order: (5, 5) and (2, 9) give a width of -3 and a height of 4
  // before the rectangle is normalised.
  m_result = NormalizeRectF(RectF(p.X, p.Y, q.X - p.X, q.Y - p.Y));
  return &m_result;
}

PointF CInstAreaToPoints::R2L_GetPoint(DWORD id, WORD outIndex) {
  const RectF* pulled = InArea(*this, 0, id);
  if (!pulled || outIndex > 1) return PointF();
  const RectF a = NormalizeRectF(*pulled);
  return outIndex == 0 ? PointF(a.X, a.Y) : PointF(a.X + a.Width, a.Y + a.Height);
}

PointF CInstAreaCenterPoint::R2L_GetPoint(DWORD id, WORD) {
  const RectF* a = InArea(*this, 0, id);
  // Needs no normalising, as half of a negative width still leads to the middle: X 10 and width -4
  // give 8, midway between 10 and 6.
  return a ? PointF(a->X + a->Width * 0.5f, a->Y + a->Height * 0.5f) : PointF();
}

RectF* CInstAreaAroundPoint::R2L_GetArea(DWORD id, WORD) {
  const PointF c = InPoint(*this, 0, id);
  // When just one of the two size inputs is linked it serves for both sides, giving a square:
  // centre (10, 10) and size 6 yield (7, 7, 6, 6).
  const float w = InFloat(InLinked(*this, 1) ? 1 : 2, id);
  const float h = InFloat(InLinked(*this, 2) ? 2 : 1, id);
  m_result = RectF(c.X - w * 0.5f, c.Y - h * 0.5f, w, h);
  return &m_result;
}

void CInstAreaAlign::L2R_TriggerId(DWORD id, WORD) {
  // Set before the trigger goes out, because a receiver may pull the area during the send and
  // would otherwise get the old result.
  m_recompute = true;
  SendFrom(*this, 1, id);
}

RectF* CInstAreaAlign::R2L_GetArea(DWORD id, WORD) {
  // Between triggers the kept result is returned without pulling the inputs, so a changed input
  // shows only after the next trigger.
  if (!m_recompute) return &m_result;
  m_recompute = false;
  const RectF* r = InArea(*this, 1, id);
  if (!r) {
    m_result = RectF();
    return &m_result;
  }
  // Copied before the next pull, since the pointer may lead to a result member that another pull
  // rewrites, as the area methods here do.
  const RectF placed = *r;
  const RectF* c = InArea(*this, 0, id);
  if (!c) {
    m_result = placed;
    return &m_result;
  }
  const RectF container = *c;
  CConnectorIn* textInput = GetInput(2);
  const CString text = textInput ? textInput->GetString(id) : CString();
  m_result = AlignRectInRect(placed, container, ParseStringAlignment(text, false), ParseStringAlignment(text, true));
  return &m_result;
}

CInstAreaUnion::CInstAreaUnion(int typeId, CInstCustom* parent, PointF position)
    : CInstAllBase(TypeIds::AreaUnion, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAreaUnion::GetSignatureTable() const {
  static const wb::SignatureTable rows = {
      {Template, Template, Area}, {Area, Area, Area},           {Area, Point, Area},
      {Area, PointArray, Area},   {Point, Area, Area},          {Point, Point, Area},
      {Point, PointArray, Area},  {PointArray, Area, Area},     {PointArray, Point, Area},
      {PointArray, PointArray, Area}};
  return rows;
}

void CInstAreaUnion::L2R_TriggerId(DWORD id, WORD) { TriggerFirstOutput(id); }

// Gives the rectangle an input contributes, according to its current connector type. On false,
// rect is left as it was and the input takes no part in the union.
bool CInstAreaUnion::InputRect(int i, DWORD id, RectF& rect) {
  CConnectorIn* in = GetInput(i);
  if (!in) return false;
  switch (in->GetType()) {
    case Area: {
      const RectF* a = in->GetArea(id);
      if (a) rect = *a;
      return a != nullptr;
    }
    case PointArray: {
      const wb::PointArray* points = in->GetPointArray(id);
      if (!points || points->empty()) return false;
      rect = BoundingRectOfPoints(*points);
      return true;
    }
    case Point: {
      // GetPoint returns a value and can't signal that there is none, so an unlinked point has to
      // be ruled out here; otherwise it would join the union as a point of its own.
      if (!in->HasLinks()) return false;
      const PointF p = in->GetPoint(id);
      // A point becomes a rectangle without size, which still stretches the union to reach it.
      rect = RectF(p.X, p.Y, 0, 0);
      return true;
    }
    default: return false;
  }
}

RectF* CInstAreaUnion::R2L_GetArea(DWORD id, WORD) {
  RectF a, b;
  const bool hasA = InputRect(0, id, a), hasB = InputRect(1, id, b);
  if (hasA && hasB) {
    const float x = std::min(a.X, b.X), y = std::min(a.Y, b.Y);
    // The far edges are compared, not the sizes. Area (0, 0, 4, 4) with point (10, 2) gives right
    // edge max(4, 10) = 10 and bottom edge max(4, 2) = 4, hence (0, 0, 10, 4).
    m_result = RectF(x, y, std::max(a.X + a.Width, b.X + b.Width) - x, std::max(a.Y + a.Height, b.Y + b.Height) - y);
  } else if (hasA || hasB) {
    m_result = hasA ? a : b;
  } else {
    // With nothing to unite the caller gets null and not an empty area, so it has to test the
    // pointer.
    return nullptr;
  }
  return &m_result;
}

void CInstAreaUnion::LoadData(CArchive& ar, int fileVersion) {
  wb::LoadTypesSince(*this, ar, fileVersion, kUnionTypesVersion);
}

PointF CInstPointFromFloat::R2L_GetPoint(DWORD id, WORD) { return PointF(InFloat(0, id), InFloat(1, id)); }

float CInstPointToFloat::R2L_GetFloat(DWORD id, WORD outIndex) {
  if (outIndex > 1) return 0.0f;
  const PointF p = InPoint(*this, 0, id);
  return outIndex == 0 ? p.X : p.Y;
}

bool CInstPointInArea::R2L_GetBoolean(DWORD id, WORD) {
  const RectF* pulled = InArea(*this, 0, id);
  if (!pulled) return false;
  const RectF a = NormalizeRectF(*pulled);
  const PointF p = InPoint(*this, 1, id);
  // All four edges belong to the area, so an area of zero size still contains its own corner.
  // Normalising first matters because a negative width would make the range empty.
  return a.X <= p.X && p.X <= a.X + a.Width && a.Y <= p.Y && p.Y <= a.Y + a.Height;
}

bool CInstPointInPolygon::R2L_GetBoolean(DWORD id, WORD) {
  CConnectorIn* in = GetInput(0);
  const wb::PointArray* polygon = in ? in->GetPointArray(id) : nullptr;
  if (!polygon) return false;
  // The list is copied because pulling the point next may rewrite the array behind the pointer.
  const wb::PointArray copy = *polygon;
  return PointInPolygon(InPoint(*this, 1, id), copy);
}

void CInstPointArrayFromFloatArray::Keep(DWORD id) {
  // Cleared first, so a missing input leaves an empty list and not the points of an earlier call.
  m_points.clear();
  CConnectorIn* xIn = GetInput(0);
  CConnectorIn* yIn = GetInput(1);
  const wb::FloatArray* xs = xIn ? xIn->GetFloatArray(id) : nullptr;
  if (!xs) return;
  // Copied before the y values are pulled, because both inputs may lead to the same source and the
  // second pull could rewrite the first array. The y values need no copy, as no pull follows them.
  const wb::FloatArray x = *xs;
  const wb::FloatArray* ys = yIn ? yIn->GetFloatArray(id) : nullptr;
  if (!ys) return;
  // Unpaired values are dropped: 5 x values and 3 y values make 3 points.
  const size_t n = std::min(x.size(), ys->size());
  m_points.reserve(n);
  for (size_t k = 0; k < n; ++k) m_points.emplace_back(x[k], (*ys)[k]);
}

// Both lists are cleared and filled together, so they have equal length and the same index in each
// belongs to one point.
void CInstPointArrayToFloatArray::Keep(DWORD id) {
  m_x.clear();
  m_y.clear();
  CConnectorIn* in = GetInput(0);
  const wb::PointArray* points = in ? in->GetPointArray(id) : nullptr;
  if (!points) return;
  for (const PointF& p : *points) {
    m_x.push_back(p.X);
    m_y.push_back(p.Y);
  }
}

// Hands out the lists as Keep last filled them, without pulling the input again.
wb::FloatArray* CInstPointArrayToFloatArray::R2L_GetFloatArray(DWORD, WORD outIndex) {
  return outIndex == 0 ? &m_x : outIndex == 1 ? &m_y : nullptr;
}

namespace {
const wb::SignatureTable& GridSignatures() {
  static const wb::SignatureTable rows = wb::UniformSignatures({Template, Float, FloatArray, Point, PointArray, Area}, 2);
  return rows;
}
}  // namespace

CInstGridScale::CInstGridScale(int kindId, float factor, int typeId, CInstCustom* parent, PointF position)
    : CInstAllMaths2(kindId, typeId, parent, position), m_factor(factor) {
  ApplyCreationPresets();
}
const wb::SignatureTable& CInstGridScale::GetSignatureTable() const { return GridSignatures(); }
void CInstGridScale::LoadData(CArchive& ar, int fileVersion) {
  wb::LoadTypesSince(*this, ar, fileVersion, kGridTypesVersion);
}

CInstGridToPixel::CInstGridToPixel(int typeId, CInstCustom* parent, PointF position)
    : CInstGridScale(TypeIds::GridToPixel, 8.0f, typeId, parent, position) {}

// 0.125 is the exact inverse of 8 and both are powers of two, so scaling there and back loses
// nothing in ordinary float ranges: 3.5 × 8 = 28 and 28 × 0.125 = 3.5.
CInstPixelToGrid::CInstPixelToGrid(int typeId, CInstCustom* parent, PointF position)
    : CInstGridScale(TypeIds::PixelToGrid, 0.125f, typeId, parent, position) {}
