#include "editor/items/LinkHandle.h"

#include <algorithm>
#include <cmath>

#include "engine/Synth.h"
#include "look/StyleTable.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/Link.h"
#include "model/ModelSettings.h"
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
  float t0 = 0, t1 = 1;
  const float dx = b.X - a.X, dy = b.Y - a.Y;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a.X - r.X, r.GetRight() - a.X, a.Y - r.Y, r.GetBottom() - a.Y};
  for (int i = 0; i < 4; ++i) {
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

short GridCoordinate(float v, float z) { return static_cast<short>(std::clamp(std::round(v / z), 0.0f, 32767.0f)); }

}  // namespace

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

float CLinkHandle::GetTension() const { return m_link && !m_link->IsStraight() ? wb::LinkCurvature() : 0.0f; }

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

bool CLinkHandle::InOpenModule() const {
  if (!m_link || !m_link->GetModule()) return false;
  const CSynth* synth = m_link->GetModule()->GetSynth();
  const CInstCustom* open = synth ? (synth->GetCurrentModule() ? synth->GetCurrentModule() : synth->GetRootModule()) : nullptr;
  return open == m_link->GetModule();
}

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
  return points.size() == 1 && SegmentMeetsRect(points[0], points[0], r);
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

CLinkRecord::CLinkRecord(const CItemHandle& from, int outputNumber, const CItemHandle& to, int inputIndex)
    : m_from(from), m_to(to), m_outputIndex(outputNumber - from.GetInputCount()), m_inputIndex(inputIndex) {}

CLinkRecord::CLinkRecord(CLink* link) {
  if (!link) return;
  const CLinkHandle h(link);
  m_from = h.GetOutputItem();
  m_to = h.GetInputItem();
  m_outputIndex = link->GetOutputNumber() - m_from.GetInputCount();
  m_inputIndex = link->GetInputIndex();
}

CLink* CLinkRecord::FindLink() const {
  if (!m_to.IsInputIndex(m_inputIndex)) return nullptr;
  const CConnectorBase* output = m_from.GetConnector(m_from.GetInputCount() + m_outputIndex);
  if (!output) return nullptr;
  for (CLink* link : m_to.GetItem()->GetInput(m_inputIndex)->GetLinks())
    if (link->GetOutput() == output) return link;
  return nullptr;
}
