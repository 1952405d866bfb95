#include "editor/view/SchematicView.h"

#include <algorithm>
#include <cmath>

#include "editor/window/SchematicWnd.h"
#include "engine/Synth.h"
#include "look/DrawingHelpers.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "platform/RunMode.h"

using namespace Gdiplus;

namespace {
constexpr float kDefaultZoom = 8.0f;
}

CInstCustom* CSchematicView::GetOpenModule() const {
  if (!m_synth) return nullptr;
  return m_synth->GetCurrentModule() ? m_synth->GetCurrentModule() : m_synth->GetRootModule();
}

bool CSchematicView::OpenModule(CInstCustom* module) {
  if (!module || !m_synth) return false;
  m_synth->SetCurrentModule(module);
  m_selection.clear();
  ScrollTo(module->GetViewScroll(), false);
  return true;
}

float CSchematicView::GetZoom() const {
  const CInstCustom* module = GetOpenModule();
  return module ? std::max(1.0f, module->GetViewZoom()) : kDefaultZoom;
}

PointF CSchematicView::GetScroll() const {
  const CInstCustom* module = GetOpenModule();
  return module ? module->GetViewScroll() : PointF(0, 0);
}

PointF CSchematicView::ClientToView(PointF p) const {
  const PointF s = GetScroll();
  return PointF(p.X + s.X, p.Y + s.Y);
}

PointF CSchematicView::ViewToClient(PointF p) const {
  const PointF s = GetScroll();
  return PointF(p.X - s.X, p.Y - s.Y);
}

RectF CSchematicView::ViewToClientRect(const RectF& r) const {
  const PointF s = GetScroll();
  return RectF(r.X - s.X, r.Y - s.Y, r.Width, r.Height);
}

RectF CSchematicView::ClientToViewRect(const RectF& r) const {
  const PointF s = GetScroll();
  return RectF(r.X + s.X, r.Y + s.Y, r.Width, r.Height);
}

RectF CSchematicView::GetVisibleRect() const {
  if (!m_owner) return RectF();
  RECT client;
  m_owner->GetClientRect(&client);
  const float z = GetZoom();
  const PointF s = GetScroll();
  return RectF((static_cast<float>(client.left) + s.X) / z, (static_cast<float>(client.top) + s.Y) / z,
               static_cast<float>(client.right - client.left) / z, static_cast<float>(client.bottom - client.top) / z);
}

bool CSchematicView::ScrollTo(PointF point, bool clamp) {
  CInstCustom* module = GetOpenModule();
  if (!module) return false;
  if (clamp) {
    const float limit = GetZoom() * (wb::kSchematicExtent - 5);
    point.X = std::min(std::max(point.X, 0.0f), limit);
    point.Y = std::min(std::max(point.Y, 0.0f), limit);
  }
  point = PointF(std::round(point.X), std::round(point.Y));
  const PointF old = module->GetViewScroll();
  if (point.X == old.X && point.Y == old.Y) return false;
  module->SetViewScroll(point);
  return true;
}

bool CSchematicView::ScrollBy(PointF current, PointF deltaUnits) {
  const float z = GetZoom();
  return ScrollTo(PointF(current.X + z * deltaUnits.X, current.Y + z * deltaUnits.Y), true);
}

void CSchematicView::SetZoomAt(PointF scrollPoint, float zoom) {
  CInstCustom* module = GetOpenModule();
  if (!module) return;
  module->SetViewZoom(std::max(1.0f, std::round(zoom)));
  ScrollTo(scrollPoint, false);
}

bool CSchematicView::IsSelected(const CInst* item) const {
  return std::find(m_selection.begin(), m_selection.end(), item) != m_selection.end();
}

void CSchematicView::SetSelected(CInst* item, bool on) {
  if (!item) return;
  const auto it = std::find(m_selection.begin(), m_selection.end(), item);
  if (on && it == m_selection.end()) m_selection.push_back(item);
  if (!on && it != m_selection.end()) m_selection.erase(it);
}

CInst* CSchematicView::HitTestItem(PointF client) const {
  CInstCustom* module = GetOpenModule();
  if (!module || !module->GetContents()) return nullptr;
  const PointF view = ClientToView(client);
  const float z = GetZoom();
  const auto& components = module->GetContents()->GetComponents();
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    CInst* c = *it;
    if (RunMode() != 0 && !dynamic_cast<CInstCustom*>(c)) continue;
    const RectF r = c->GetRect(z);
    if (view.X >= r.X && view.Y >= r.Y && view.X < r.X + r.Width && view.Y < r.Y + r.Height) return c;
  }
  return nullptr;
}

ARGB CSchematicView::ProductColour() const { return m_productColour; }

void CSchematicView::PaintBackground(Graphics* g, const RectF& rect, PointF scroll) {
  wb::PaintSchematicBackground(g, rect, scroll, GetZoom(), m_grid, ProductColour());
}

void CSchematicView::DrawContents(Graphics* g, const RectF& rect, int flags, const std::vector<CInst*>& list,
                                  const std::vector<CInst*>& skip) {
  CInstCustom* module = GetOpenModule();
  if (!module) return;
  const PointF s = GetScroll();
  const RectF view(rect.X + s.X, rect.Y + s.Y, rect.Width, rect.Height);
  g->TranslateTransform(-s.X, -s.Y);
  wb::DrawModuleContents(g, *module, GetZoom(), &view, flags, list, skip);
  g->TranslateTransform(s.X, s.Y);
}

void CSchematicView::PaintRect(Graphics* g, const RectF& rect, int frontPanelFlag) {
  CInstCustom* module = GetOpenModule();
  if (!module) {
    PaintBackground(g, rect, GetScroll());
    return;
  }
  const int flags = 0x11 | (frontPanelFlag ? wb::kContentsFrontPanel : 0);
  if (RunMode() == 0) {
    wb::PaintModuleView(g, *module, rect, GetScroll(), GetZoom(), m_grid, ProductColour(), flags, m_selection);
    return;
  }
  // A product shows the module under the client area's top-left corner alone.
  PaintBackground(g, rect, GetScroll());
  CSmoothingOnScope smoothing(g, false);
  if (CInst* item = HitTestItem(PointF(0, 0))) DrawContents(g, rect, flags, {item}, {});
}

void CSchematicView::PaintItem(Graphics* g, const RectF& rect, CInst* item) {
  PaintBackground(g, rect, GetScroll());
  CSmoothingOnScope smoothing(g, false);
  if (!IsSelected(item)) DrawContents(g, rect, 0x101, {item}, {});
  PaintSelectionOverlay(g, rect, 1);
}

void CSchematicView::PaintWithSelection(Graphics* g, const RectF& rect) {
  PaintBackground(g, rect, GetScroll());
  CSmoothingOnScope smoothing(g, false);
  DrawContents(g, rect, 0x01, {}, m_selection);
  PaintSelectionOverlay(g, rect, 0);
}

void CSchematicView::PaintSelectionOverlay(Graphics* g, const RectF& rect, int frontPanelFlag) {
  if (!m_synth || m_selection.empty()) return;
  CSmoothingOnScope smoothing(g, false);
  DrawContents(g, rect, 0x31, m_selection, {});
  DrawContents(g, rect, 0x91 | (frontPanelFlag ? wb::kContentsFrontPanel : 0), m_selection, {});
}
