// The view chain's geometry components.
#include "components/gui/ViewChain.h"

#include <cmath>

#include "engine/EditorSessionFace.h"
#include "engine/RedrawQueue.h"
#include "model/GuiMouseEvent.h"
#include "model/InstCustom.h"
#include "model/InstModuleGui.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// An input can be missing or simply unlinked, and both count as "not linked" here.
// CInstViewSection uses this to tell a limit that was set from a view size to fall back on.
bool ViewChainLinked(CInst* component, int input) {
  CConnectorIn* in = component->GetInput(input);
  return in && in->HasLinks();
}

// Position and size are both multiplied, so the rectangle scales about the grid origin: (10, 20,
// 30, 40) times 2 gives (20, 40, 60, 80).
Gdiplus::RectF Times(const Gdiplus::RectF& r, float k) { return Gdiplus::RectF(r.X * k, r.Y * k, r.Width * k, r.Height * k); }

// The world transform of a graphics saved for one scope and put back at its end.
class SavedTransform {
 public:
  // The graphics must outlive this object, because the destructor writes the saved matrix back
  // through the same pointer. Transforms appended in between are dropped on each way out of the
  // scope.
  explicit SavedTransform(Gdiplus::Graphics* g) : m_g(g) { g->GetTransform(&m_saved); }
  ~SavedTransform() { m_g->SetTransform(&m_saved); }
  SavedTransform(const SavedTransform&) = delete;
  SavedTransform& operator=(const SavedTransform&) = delete;
  const Gdiplus::Matrix& Saved() const { return m_saved; }

 private:
  Gdiplus::Graphics* m_g;
  Gdiplus::Matrix m_saved;
};

// A position moved for one scope and put back at its end.
class MovedPosition {
 public:
  // The members copy the old position before the body overwrites it through the references, and
  // the arguments nx and ny are already computed by then. So a caller may pass event->m_x together
  // with event->m_x / k. The referenced event or point must outlive this object.
  MovedPosition(float& x, float& y, float nx, float ny) : m_x(x), m_y(y), m_savedX(x), m_savedY(y) {
    x = nx;
    y = ny;
  }
  // The caller's event or point gets its own coordinates back once the chain below has answered,
  // so whoever handles it next does not see the inner ones.
  ~MovedPosition() {
    m_x = m_savedX;
    m_y = m_savedY;
  }
  MovedPosition(const MovedPosition&) = delete;
  MovedPosition& operator=(const MovedPosition&) = delete;

 private:
  float& m_x;
  float& m_y;
  float m_savedX, m_savedY;
};

// The records of the chain below, with the component's transform added, appended to the caller's.
void GatherThrough(CInst* component, IGuiItemTransform* transform, DWORD triggerId, wb::GuiItemLists* lists) {
  // The records from below are gathered in a list of their own first. The caller's list may
  // already hold records from elsewhere, and those must not get this transform.
  CConnectorOut* below = component->GetOutput(0);
  if (!below || !lists) return;
  wb::GuiItemLists own;
  below->L2R_GetGuiItems(triggerId, &own);
  for (COwnerItemList& record : own) {
    // Components further down have added theirs before this one, so each record lists its
    // transforms from the innermost to the outermost. The pointer is the component itself and is
    // not owned by the record, so the component must outlive the lists.
    record.transforms.push_back(transform);
    lists->push_back(std::move(record));
  }
}

}  // namespace

// --- area, size, resize, mouse position ---

Gdiplus::RectF* CInstViewArea::R2L_GetArea(DWORD triggerId, WORD) {
  CConnectorIn* view = GetInput(0);
  const Gdiplus::RectF* above = view ? view->R2L_GetViewArea(triggerId) : nullptr;
  if (!above) return nullptr;
  // Only the size is taken from above; the origin is set to (0, 0). The result points into this
  // component and is overwritten by the next call.
  m_area = Gdiplus::RectF(0.0f, 0.0f, above->Width, above->Height);
  return &m_area;
}

void CInstViewArea::L2R_ViewAreaChanged(DWORD triggerId, WORD) {
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}

float CInstViewSize::R2L_GetFloat(DWORD triggerId, WORD outIndex) {
  CConnectorIn* view = GetInput(0);
  const Gdiplus::RectF* above = view ? view->R2L_GetViewArea(triggerId) : nullptr;
  if (!above) return 0.0f;
  // Any output other than 0 reads as the height. Without a view above, both outputs read 0.
  return outIndex == 0 ? above->Width : above->Height;
}

void CInstViewSize::L2R_ViewAreaChanged(DWORD, WORD) {
  // Width and height are announced separately, each under a fresh trigger id.
  for (int i = 0; i < 2; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(NewTriggerId());
}

void CInstViewResize::L2R_TriggerId(DWORD, WORD inIndex) {
  // Inputs 1 and 2 only supply values; a trigger on them changes nothing until input 3 fires.
  if (inIndex != 3 || !Above()) return;
  const DWORD u = NewTriggerId();
  CInstModuleGui* panel = Above()->R2L_GetViewObject(u);
  if (!panel) return;
  const float height = InFloat(2, u);
  const float width = InFloat(1, u);
  const Gdiplus::RectF now = panel->GetViewRect();
  // The panel keeps its position and only its size is replaced.
  panel->SetViewRect(false, Gdiplus::RectF(now.X, now.Y, width, height));
  // The redraw goes to what lies above the panel itself, not just above this component, since the
  // panel's outer size has changed there.
  if (CConnectorIn* above = panel->GetInput(0)) above->R2L_Redraw(u);
  // A further redraw is queued only when the module two levels above the panel is the session's
  // current one. Either parent may be null, so both steps are checked before the comparison.
  if (m_synth && panel->GetParent() && panel->GetParent()->GetParent() == SessionOf(*m_synth).GetCurrentModule())
    RedrawsOf(*m_synth).QueueRedraw(nullptr, Gdiplus::RectF(), true);
}

void CInstViewMouseMove::L2R_TriggerIdMouse(DWORD, CGuiMouseEvent* event, WORD) {
  // Clicks and other event kinds leave the last position as it was. Moves during a capture count
  // like plain moves.
  if (!event || (event->m_kind != CGuiMouseEvent::Move && event->m_kind != CGuiMouseEvent::MoveCaptured)) return;
  // The position is stored before the trigger goes out, because receivers may read it back through
  // R2L_GetPoint while handling that trigger.
  m_position = Gdiplus::PointF(event->m_x, event->m_y);
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}

Gdiplus::PointF CInstViewMouseMove::R2L_GetPoint(DWORD, WORD outIndex) {
  return outIndex == 0 ? m_position : Gdiplus::PointF();
}

// --- scale ---

float CInstViewScale::Factor() {
  // The sign is dropped, so -2 scales like 2. A result of 0, infinity or NaN becomes 1, which lets
  // the other methods divide by the factor without a check of their own.
  const float k = std::fabs(InFloat(1, NewTriggerId()));
  return k == 0.0f || !std::isfinite(k) ? 1.0f : k;
}

void CInstViewScale::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                       const Gdiplus::RectF* clip, int flags, WORD) {
  // The graphics' transform is left alone; the factor travels in the scale argument. With 8 pixels
  // per grid unit and a factor of 2, the chain below draws at 16.
  DrawBelow(triggerId, g, offset, scale * Factor(), clip, flags);
}

void CInstViewScale::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (!event) return;
  const float k = Factor();
  // Drawing multiplies by the factor, so positions going down are divided by it: with a factor of
  // 2, a mouse at 10 is at 5 for the chain below.
  MovedPosition moved(event->m_x, event->m_y, event->m_x / k, event->m_y / k);
  CInstViewBase::L2R_TriggerIdMouse(triggerId, event, inIndex);
}

CMousePositionInfo* CInstViewScale::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) {
  if (!point) return nullptr;
  const float k = 1.0f / Factor();
  MovedPosition moved(point->X, point->Y, point->X * k, point->Y * k);
  return CInstViewBase::L2R_GetMousePositionInfo(triggerId, point, inIndex);
}

Gdiplus::RectF* CInstViewScale::R2L_GetViewArea(DWORD triggerId, WORD outIndex) {
  const Gdiplus::RectF* above = CInstViewBase::R2L_GetViewArea(triggerId, outIndex);
  if (!above) return nullptr;
  // A larger factor leaves room for fewer units: a view 100 wide above is 50 wide below with a
  // factor of 2.
  m_area = Times(*above, 1.0f / Factor());
  return &m_area;
}

CSchematicControlArea* CInstViewScale::R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) {
  if (!area) return nullptr;
  const float k = Factor();
  // Area and zoom must use the same factor, so it is read once. The scaled copy leaves the
  // caller's rectangle unchanged.
  Gdiplus::RectF scaled = Times(*area, k);
  return CInstViewBase::R2L_GetWndArea(triggerId, &scaled, zoom * k, outIndex);
}

void CInstViewScale::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) {
  if (!area) return;
  Gdiplus::RectF scaled = Times(*area, Factor());
  CInstViewBase::R2L_RedrawArea(triggerId, &scaled, outIndex);
}

void CInstViewScale::L2R_TriggerId(DWORD triggerId, WORD) {
  // A trigger on any input asks for a redraw, as the drawn size of everything below depends on the
  // factor.
  if (CConnectorIn* above = Above()) above->R2L_Redraw(triggerId);
}

void CInstViewScale::L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD) {
  GatherThrough(this, this, triggerId, lists);
}

// ToOuter and ToInner are inverses for the same factor. Each builds its result before assigning
// it, so out and in may be the same rectangle.
void CInstViewScale::ToOuter(Gdiplus::RectF& out, const Gdiplus::RectF& in) { out = Times(in, Factor()); }
void CInstViewScale::ToInner(Gdiplus::RectF& out, const Gdiplus::RectF& in) { out = Times(in, 1.0f / Factor()); }

// --- the older scale ---

Gdiplus::PointF CInstViewScaleSupersed::Factors(DWORD triggerId) {
  float fx = InFloat(1, triggerId), fy = InFloat(2, triggerId);
  // Each axis falls back to 1 by itself. Negative factors are kept here, unlike in CInstViewScale,
  // and mirror the drawing.
  if (fx == 0.0f || !std::isfinite(fx)) fx = 1.0f;
  if (fy == 0.0f || !std::isfinite(fy)) fy = 1.0f;
  return Gdiplus::PointF(fx, fy);
}

void CInstViewScaleSupersed::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset,
                                               float scale, const Gdiplus::RectF* clip, int flags, WORD) {
  if (!g) return;
  const Gdiplus::PointF f = Factors(triggerId);
  SavedTransform saved(g);
  // Appending scales after the transform already in place, so an existing shift is scaled too: a
  // shift of 10 becomes 20 with an x factor of 2. The scale argument goes down unchanged, as the
  // factor would otherwise count twice.
  g->ScaleTransform(f.X, f.Y, Gdiplus::MatrixOrderAppend);
  DrawBelow(triggerId, g, offset, scale, clip, flags);
}

void CInstViewScaleSupersed::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (!event) return;
  const Gdiplus::PointF f = Factors(triggerId);
  // Factors never returns 0, so both divisions are defined.
  MovedPosition moved(event->m_x, event->m_y, event->m_x / f.X, event->m_y / f.Y);
  CInstViewBase::L2R_TriggerIdMouse(triggerId, event, inIndex);
}

CMousePositionInfo* CInstViewScaleSupersed::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point,
                                                                     WORD inIndex) {
  if (!point) return nullptr;
  const Gdiplus::PointF f = Factors(triggerId);
  MovedPosition moved(point->X, point->Y, point->X / f.X, point->Y / f.Y);
  return CInstViewBase::L2R_GetMousePositionInfo(triggerId, point, inIndex);
}

// --- section ---

CInstViewSection::Section CInstViewSection::Read(DWORD triggerId) {
  Section s{};
  s.x = InFloat(1, triggerId);
  s.y = InFloat(2, triggerId);
  s.hasWidth = ViewChainLinked(this, 3);
  // The flags, not the values, say whether a limit applies. A linked width of 0 is a real limit,
  // while an unlinked one leaves width at 0 with no meaning.
  s.hasHeight = ViewChainLinked(this, 4);
  s.width = s.hasWidth ? InFloat(3, triggerId) : 0.0f;
  s.height = s.hasHeight ? InFloat(4, triggerId) : 0.0f;
  return s;
}

void CInstViewSection::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                         const Gdiplus::RectF* clip, int flags, WORD) {
  if (!g || !Above()) return;
  const Gdiplus::RectF* view = Above()->R2L_GetViewArea(triggerId);
  if (!view) return;
  const Section s = Read(triggerId);
  const float w = s.hasWidth ? s.width : view->Width, h = s.hasHeight ? s.height : view->Height;
  // The section's origin and size are in grid units, while the clip and the translation are in
  // pixels, hence the multiplication by scale.
  const Gdiplus::PointF p(s.x * scale, s.y * scale);
  Gdiplus::RectF down(0.0f, 0.0f, w * scale, h * scale);
  if (clip) {
    // The clip is moved into the section's coordinates and cut with the section. With origin (10,
    // 20), scale 2 and a 100 by 80 view, the section is (0, 0, 200, 160). A clip of (0, 0, 150,
    // 100) moves to (-20, -40, 150, 100) and leaves (0, 0, 130, 60).
    const Gdiplus::RectF moved(clip->X - p.X, clip->Y - p.Y, clip->Width, clip->Height);
    const float left = std::max(down.X, moved.X), top = std::max(down.Y, moved.Y);
    const float right = std::min(down.X + down.Width, moved.X + moved.Width);
    const float bottom = std::min(down.Y + down.Height, moved.Y + moved.Height);
    // Without overlap the differences are negative; they are held at 0 so the chain below gets an
    // empty clip rather than a negative size.
    down = Gdiplus::RectF(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
  }
  SavedTransform saved(g);
  float m[6] = {1, 0, 0, 1, 0, 0};
  saved.Saved().GetElements(m);
  // An appended translation acts after the existing transform, so the shift is first put through
  // that transform's linear part. If the graphics already scales by 2, a shift of (10, 5) must be
  // appended as (20, 10).
  g->TranslateTransform(p.X * m[0] + p.Y * m[2], p.X * m[1] + p.Y * m[3], Gdiplus::MatrixOrderAppend);
  DrawBelow(triggerId, g, offset, scale, &down, flags);
}

void CInstViewSection::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (!event) return;
  const Section s = Read(NewTriggerId());
  // There is no bounds check here, unlike in L2R_GetMousePositionInfo: events outside the section
  // still go down, with negative coordinates when left of or above its origin.
  MovedPosition moved(event->m_x, event->m_y, event->m_x - s.x, event->m_y - s.y);
  CInstViewBase::L2R_TriggerIdMouse(triggerId, event, inIndex);
}

CMousePositionInfo* CInstViewSection::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) {
  if (!point) return nullptr;
  const Section s = Read(NewTriggerId());
  const float x = point->X - s.x, y = point->Y - s.y;
  // Points outside the section get no answer, and the chain below is not asked. The far edges
  // belong to the section: with x 10 and width 30, a point at 40 passes and one at 41 does not. An
  // unlinked limit leaves that side open.
  if (x < 0 || y < 0 || (s.hasWidth && x > s.width) || (s.hasHeight && y > s.height)) return nullptr;
  MovedPosition moved(point->X, point->Y, x, y);
  return CInstViewBase::L2R_GetMousePositionInfo(triggerId, point, inIndex);
}

Gdiplus::RectF* CInstViewSection::R2L_GetViewArea(DWORD triggerId, WORD outIndex) {
  const Gdiplus::RectF* above = CInstViewBase::R2L_GetViewArea(triggerId, outIndex);
  if (!above) return nullptr;
  const Section s = Read(NewTriggerId());
  m_area = *above;
  // A linked limit can only shrink the view: a width of 150 in a view 100 wide still gives 100.
  if (s.hasWidth) m_area.Width = std::min(s.width, m_area.Width);
  if (s.hasHeight) m_area.Height = std::min(s.height, m_area.Height);
  return &m_area;
}

Gdiplus::RectF CInstViewSection::ToWindow(const Section& s, const Gdiplus::RectF& area) const {
  Gdiplus::RectF r(area.X + s.x, area.Y + s.y, area.Width, area.Height);
  // The size is capped at the section's, so a redraw or window request from below does not ask for
  // more than the section's extent.
  if (s.hasWidth) r.Width = std::min(r.Width, s.width);
  if (s.hasHeight) r.Height = std::min(r.Height, s.height);
  return r;
}

CSchematicControlArea* CInstViewSection::R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD outIndex) {
  if (!area) return nullptr;
  Gdiplus::RectF moved = ToWindow(Read(NewTriggerId()), *area);
  return CInstViewBase::R2L_GetWndArea(triggerId, &moved, zoom, outIndex);
}

void CInstViewSection::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD outIndex) {
  if (!area) return;
  Gdiplus::RectF moved = ToWindow(Read(NewTriggerId()), *area);
  CInstViewBase::R2L_RedrawArea(triggerId, &moved, outIndex);
}

void CInstViewSection::L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD) {
  GatherThrough(this, this, triggerId, lists);
}

void CInstViewSection::ToOuter(Gdiplus::RectF& out, const Gdiplus::RectF& in) {
  const Section s = Read(NewTriggerId());
  // Only the origin moves here; unlike ToWindow, the size is not capped, so that ToInner can undo
  // it.
  out = Gdiplus::RectF(in.X + s.x, in.Y + s.y, in.Width, in.Height);
}

void CInstViewSection::ToInner(Gdiplus::RectF& out, const Gdiplus::RectF& in) {
  const Section s = Read(NewTriggerId());
  out = Gdiplus::RectF(in.X - s.x, in.Y - s.y, in.Width, in.Height);
}
