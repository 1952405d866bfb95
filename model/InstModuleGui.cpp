// The module's panel: its layout record, its place in the module's list of panels, the frame and
// the margins of its content rectangle.
#include "model/InstModuleGui.h"

#include <algorithm>
#include <cmath>

#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "engine/EditorSessionFace.h"
#include "engine/EnginePhases.h"
#include "engine/RedrawQueue.h"
#include "model/Connector.h"
#include "model/GuiItems.h"
#include "model/GuiMouseEvent.h"
#include "model/InstCustom.h"
#include "model/InstWireless.h"
#include "model/Link.h"
#include "model/SchematicControlArea.h"
#include "platform/RunMode.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"

// The type id decides for good whether this is a property panel, which always has a frame. With
// registering false the panel is left out of the parent's list, and Register can add it later.
CInstModuleGui::CInstModuleGui(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool registering)
    : CInst(typeId, parent, position),
      m_propertyPanel(typeId == TypeIds::ModuleGui_1192 || typeId == TypeIds::ModuleGuiSupersed_400) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  if (row && row->presets.panelWidth)
    m_layout = wb::PanelLayout::WithOutline(row->presets.panelWidth, row->presets.panelHeight);
  if (registering && m_parent) m_parent->AddPanel(this);
}

CInstModuleGui::~CInstModuleGui() {
  // While the synth is closing, the parent is left alone; otherwise its list would keep a pointer
  // to a deleted panel.
  if (m_parent && !IsSynthClosing()) m_parent->RemovePanel(this);
}

CInst* CInstModuleGui::Create(ComponentTypeId typeId, CInstCustom* parent, Gdiplus::PointF position) {
  return new CInstModuleGui(typeId, parent, position, true);
}

// --- record ---

void CInstModuleGui::LoadData(CArchive& ar, int fileVersion) { m_layout.Load(ar, fileVersion, IsPropertyPanel()); }

// The frame state is pulled from input 2 at the moment of saving through HasFrame, not taken from
// the stored hideFrame.
void CInstModuleGui::SaveData(CArchive& ar) { m_layout.Save(ar, HasFrame()); }

// --- life in the module ---

void CInstModuleGui::Unregister(CInst*) {
  if (m_parent) m_parent->RemovePanel(this);
}

void CInstModuleGui::Register(CInst*) {
  // The constructor may already have listed the panel, so the check keeps it from being listed
  // twice.
  if (m_parent && !m_parent->ListsPanel(this)) m_parent->AddPanel(this);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: with X 1 and
// width 20, x = 20.9 hits and x = 21 misses.
bool CInstModuleGui::ContainsPoint(float x, float y) {
  const Gdiplus::RectF& c = m_layout.content;
  return x >= c.X && x < c.X + c.Width && y >= c.Y && y < c.Y + c.Height;
}

// The view has a position of its own but shares its size with the content rectangle, so a change
// of content size also resizes the view. Without a parent the result is an empty rectangle.
Gdiplus::RectF CInstModuleGui::GetViewRect() const {
  if (!m_parent) return Gdiplus::RectF();
  return Gdiplus::RectF(m_layout.view.X, m_layout.view.Y, m_layout.content.Width, m_layout.content.Height);
}

bool CInstModuleGui::IsViewUnlinked() const {
  CConnectorOut* view = GetOutput(0);
  return !view || !view->HasLinks();
}

// --- inputs ---

bool CInstModuleGui::GetInput1Flag() {
  // Without a link the stored default answers. The mouse methods use the result to decide whether
  // plain moves are passed on.
  CConnectorIn* input = GetInput(1);
  return input && input->HasLinks() ? input->GetBoolean(NewTriggerId()) : m_input1Default;
}

// A property panel never asks input 2. For other panels a missing input means a frame, and a true
// value hides it.
bool CInstModuleGui::HasFrame() {
  if (IsPropertyPanel()) return true;
  CConnectorIn* hide = GetInput(2);
  return !(hide && hide->GetBoolean(NewTriggerId()));
}

void CInstModuleGui::L2R_TriggerId(DWORD triggerId, WORD inIndex) { OnTrigger(triggerId, inIndex); }

void CInstModuleGui::OnTrigger(DWORD, WORD inIndex) {
  if (inIndex != 2 || IsPropertyPanel()) return;
  CConnectorIn* hide = GetInput(2);
  // ApplyFrameMargins learns of the frame through HasFrame, which pulls input 2 again; hideFrame
  // serves here to notice a change, so a repeated trigger with the same value moves nothing.
  const bool value = hide && hide->GetBoolean(NewTriggerId());
  if (value == m_layout.hideFrame) return;
  m_layout.hideFrame = value;
  ApplyFrameMargins();
}

// --- content rectangle ---

Gdiplus::RectF CInstModuleGui::MarginLimits() {
  // The result holds edges, not a size: its Width is the right limit and its Height the bottom
  // one. An outline of 24 x 12 gives 1, 1, 21, 11 with a frame and -1, 0, 23, 12 without.
  const Gdiplus::SizeF& o = m_layout.outline;
  if (HasFrame()) return Gdiplus::RectF(1.0f, 1.0f, o.Width - 3.0f, o.Height - 1.0f);
  return Gdiplus::RectF(-1.0f, 0.0f, o.Width - 1.0f, o.Height);
}

// The limits as {left, top, right, bottom} in the rectangle's four fields. A rectangle larger than
// the margins would be pushed past the left or top limit by the right or bottom one, and the next
// clamp would move it again, so a panel read from a file would save other numbers than it read: the
// position stays within the left and top limits, and a second pass settles a rectangle that the
// first left narrower than a cell, so that clamping again changes nothing.
void CInstModuleGui::ClampContent() {
  // Example with limits 1, 1, 21, 11: a content X of -2 and width 30 first becomes X 1 and width
  // 27, keeping its right edge at 28, and is then cut to width 20.
  const Gdiplus::RectF limits = MarginLimits();
  const float left = limits.X, top = limits.Y, right = limits.Width, bottom = limits.Height;
  Gdiplus::RectF& c = m_layout.content;
  for (int pass = 0; pass < 2; ++pass) {
    if (c.X < left) {
      c.Width -= left - c.X;
      c.X = left;
    }
    if (c.Y < top) {
      c.Height -= top - c.Y;
      c.Y = top;
    }
    // The rectangle slides before it shrinks: X 15 and width 10 against a right limit of 21 become
    // X 11 with the width kept. The size is cut only when sliding is not enough, and never below
    // 1.
    c.X = std::max(left, std::min(c.X, right - c.Width));
    c.Width = std::max(1.0f, std::min(c.Width, right - c.X));
    c.Y = std::max(top, std::min(c.Y, bottom - c.Height));
    c.Height = std::max(1.0f, std::min(c.Height, bottom - c.Y));
  }
}

void CInstModuleGui::UpdateEdgeFlags() {
  const Gdiplus::RectF limits = MarginLimits();
  const Gdiplus::RectF& c = m_layout.content;
  // Bits 1, 2, 4 and 8 stand for left, top, right and bottom. Content 1, 1, 20, 10 within limits
  // 1, 1, 21, 11 touches all four and gives 15. The comparison is exact, so an edge a fraction
  // away does not count.
  m_layout.edgeFlags = static_cast<BYTE>((c.X == limits.X ? 1 : 0) | (c.Y == limits.Y ? 2 : 0) |
                                         (c.X + c.Width == limits.Width ? 4 : 0) |
                                         (c.Y + c.Height == limits.Height ? 8 : 0));
}

// Without a synth, during loading or before the panels are active the answer is false, which keeps
// layout changes from sending messages into the view.
bool CInstModuleGui::IsEngineReady() const {
  return m_synth && !PhasesOf(*m_synth).IsLoading() && PhasesOf(*m_synth).ArePanelsActive();
}

void CInstModuleGui::TellViewAreaChanged() {
  if (!IsEngineReady()) return;
  if (CConnectorOut* view = GetOutput(0)) view->L2R_ViewAreaChanged(NewTriggerId());
}

void CInstModuleGui::ApplyFrameMargins() {
  // Edges that lay on the old margins move to the new ones, the others stay. When a 24 x 12
  // outline loses its frame, content 1, 1, 20, 10 with edge flags 15 becomes -1, 0, 24, 12.
  const Gdiplus::RectF limits = MarginLimits();
  Gdiplus::RectF& c = m_layout.content;
  const BYTE edges = m_layout.edgeFlags;
  // Left and top move with the opposite edge held still. Right and bottom must come after them,
  // because their size is measured from the new X and Y.
  if (edges & 1) {
    const float right = c.X + c.Width;
    c.X = limits.X;
    c.Width = right - c.X;
  }
  if (edges & 2) {
    const float bottom = c.Y + c.Height;
    c.Y = limits.Y;
    c.Height = bottom - c.Y;
  }
  if (edges & 4) c.Width = limits.Width - c.X;
  if (edges & 8) c.Height = limits.Height - c.Y;
  // The edge flags are not recomputed here, so showing the frame again still knows which edges to
  // bring back.
  ClampContent();
  TellViewAreaChanged();
}

// The layout is taken as given, without clamping. The view rectangle lacks the content's position
// on the body, so that is compared separately before the view is told.
void CInstModuleGui::RestoreLayout(const wb::PanelLayout& layout) {
  const Gdiplus::RectF before = GetViewRect();
  const Gdiplus::RectF content = m_layout.content;
  m_layout = layout;
  if (before != GetViewRect() || content != m_layout.content) TellViewAreaChanged();
}

void CInstModuleGui::SetContentRect(const Gdiplus::RectF& rect, bool updateFlags) {
  // Whole cells, ties to even (the default rounding mode).
  m_layout.content = Gdiplus::RectF(std::nearbyint(rect.X), std::nearbyint(rect.Y), std::nearbyint(rect.Width),
                                    std::nearbyint(rect.Height));
  ClampContent();
  // Without updateFlags the edge flags keep their old value and the view hears nothing; both are
  // then up to the caller.
  if (!updateFlags) return;
  UpdateEdgeFlags();
  TellViewAreaChanged();
}

// --- the view ---

namespace {

constexpr float kTiny = 1.1920929e-7f;

// A negative width or height counts as empty too.
bool IsEmptyArea(const Gdiplus::RectF& r) { return r.Width <= kTiny || r.Height <= kTiny; }

// Rectangles that do not meet give a size of 0, not a negative one: 0 to 10 and 20 to 30 yield
// left 20 and width 0.
Gdiplus::RectF Intersection(const Gdiplus::RectF& a, const Gdiplus::RectF& b) {
  const float left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
  const float right = std::min(a.X + a.Width, b.X + b.Width), bottom = std::min(a.Y + a.Height, b.Y + b.Height);
  return Gdiplus::RectF(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
}

// The event's or point's position made relative to the view for one scope.
class RelativePosition {
 public:
  // The object changes the caller's own coordinates through references, so these must outlive it.
  RelativePosition(float& x, float& y, Gdiplus::PointF origin) : m_x(x), m_y(y), m_savedX(x), m_savedY(y) {
    x -= origin.X;
    y -= origin.Y;
  }
  ~RelativePosition() {
    // The saved values are put back instead of adding the origin again, which could leave a
    // rounding difference. As a destructor it covers early returns as well.
    m_x = m_savedX;
    m_y = m_savedY;
  }
  RelativePosition(const RelativePosition&) = delete;
  RelativePosition& operator=(const RelativePosition&) = delete;

 private:
  float& m_x;
  float& m_y;
  float m_savedX, m_savedY;
};

}  // namespace

// Several links can bring the same pass here more than once; the second arrival is refused.
// Drawing, mouse, position, item and wireless passes share this one mark, so a new pass needs a
// new trigger id.
bool CInstModuleGui::FirstOfPass(DWORD triggerId) {
  if (triggerId == m_viewPass) return false;
  m_viewPass = triggerId;
  return true;
}

void CInstModuleGui::L2R_TriggerIdDraw(DWORD triggerId, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale,
                                       const Gdiplus::RectF* clip, int flags, WORD inIndex) {
  // FirstOfPass runs before IsEnabled, so a disabled panel has also used up this pass.
  if (inIndex != 0 || !m_synth || !g || !FirstOfPass(triggerId) || !IsEnabled()) return;
  CConnectorOut* view = GetOutput(0);
  if (!view) return;
  const Gdiplus::RectF v = GetViewRect();
  // The view rectangle is in cells; from here on the numbers are pixels at the given scale.
  const Gdiplus::PointF origin(v.X * scale, v.Y * scale);
  Gdiplus::RectF area(origin.X, origin.Y, v.Width * scale, v.Height * scale);
  if (clip) {
    area = Intersection(area, *clip);
    if (IsEmptyArea(area)) return;
  }
  const Gdiplus::PointF at = offset ? *offset : Gdiplus::PointF();
  // The offset is what has to be subtracted to get from view pixels to the drawing surface, so the
  // cut is the visible area moved by it.
  Gdiplus::RectF cut(area.X - at.X, area.Y - at.Y, area.Width, area.Height);
  // At a scale of exactly 8 the cut grows by one pixel to the right and bottom. At other scales it
  // grows by one to the left and top and by two to the right and bottom.
  if (scale == 8.0f) {
    cut.Width += 1.0f;
    cut.Height += 1.0f;
  } else {
    cut = Gdiplus::RectF(cut.X - 1.0f, cut.Y - 1.0f, cut.Width + 3.0f, cut.Height + 3.0f);
  }
  Gdiplus::Region saved;
  g->GetClip(&saved);
  // Intersecting keeps a nested panel within the clip of the panels around it; the saved region is
  // put back after the view has drawn.
  g->SetClip(cut, Gdiplus::CombineModeIntersect);
  // What lies below counts from this view's corner. With offset 0 and origin 16, 8 the new offset
  // is -16, -8, so its point 0, 0 lands at 16, 8. The clip is shifted by the same origin.
  Gdiplus::PointF below(at.X - origin.X, at.Y - origin.Y);
  const Gdiplus::RectF belowClip(area.X - origin.X, area.Y - origin.Y, area.Width, area.Height);
  view->L2R_TriggerIdDraw(triggerId, g, &below, scale, &belowClip, flags);
  g->SetClip(&saved, Gdiplus::CombineModeReplace);
}

void CInstModuleGui::L2R_TriggerIdMouse(DWORD triggerId, CGuiMouseEvent* event, WORD inIndex) {
  if (inIndex != 0 || !event || !FirstOfPass(triggerId) || !IsEnabled()) return;
  const Gdiplus::RectF v = GetViewRect();
  // The components below see positions relative to this view; the sender gets its own back on
  // return.
  RelativePosition relative(event->m_x, event->m_y, Gdiplus::PointF(v.X, v.Y));
  CConnectorOut* view = GetOutput(0);
  switch (event->m_kind) {
    case CGuiMouseEvent::LeftUpCaptured:
    case CGuiMouseEvent::MoveCaptured:
      // While captured, the event goes straight to the link that asked for the capture, with no
      // bounds test, so a drag can continue outside the view.
      if (m_captureLink) m_captureLink->L2R_TriggerIdMouse(triggerId, event);
      return;
    case CGuiMouseEvent::DragOver:
    case CGuiMouseEvent::DragLeave:
      break;
    case CGuiMouseEvent::Move:
      // Moves need consent from input 1 but no bounds test, so the components below also hear of
      // moves outside the view.
      if (!GetInput1Flag()) return;
      break;
    default:
      // The remaining kinds must fall inside the view. The right and bottom edges are outside: in
      // a view 20 wide, x = 20 is dropped.
      if (event->m_x < 0 || event->m_x >= v.Width || event->m_y < 0 || event->m_y >= v.Height) return;
  }
  if (view) view->L2R_TriggerIdMouse(triggerId, event);
}

CMousePositionInfo* CInstModuleGui::L2R_GetMousePositionInfo(DWORD triggerId, Gdiplus::PointF* point, WORD inIndex) {
  if (inIndex != 0 || !point || !FirstOfPass(triggerId) || !IsEnabled()) return nullptr;
  const Gdiplus::RectF v = GetViewRect();
  RelativePosition relative(point->X, point->Y, Gdiplus::PointF(v.X, v.Y));
  // Here a point exactly on the right or bottom edge still counts as inside, unlike in the mouse
  // pass.
  if (point->X < 0 || point->X > v.Width || point->Y < 0 || point->Y > v.Height) return nullptr;
  CConnectorOut* view = GetOutput(0);
  return view ? view->L2R_GetMousePositionInfo(triggerId, point) : nullptr;
}

void CInstModuleGui::L2R_GetGuiItems(DWORD triggerId, wb::GuiItemLists* lists, WORD) {
  if (!lists || !FirstOfPass(triggerId) || !IsEnabled()) return;
  // The search ends at this panel: it enters itself as the owner of a new list and does not ask
  // its own view. CollectGuiItems on this panel does that.
  COwnerItemList& entry = lists->emplace_back();
  entry.owner = this;
}

void CInstModuleGui::L2R_GetWirelessOuts(DWORD triggerId, wb::WirelessOutList* outputs, WORD) {
  // This pass does not ask IsEnabled, so wireless outputs behind a disabled panel are found too.
  if (!FirstOfPass(triggerId)) return;
  if (CConnectorOut* view = GetOutput(0)) view->L2R_GetWirelessOuts(triggerId, outputs);
}

// The search starts at the view output, so neither this panel's position nor its enabled state
// plays a part. The point is a copy, which keeps the caller's unchanged.
CMousePositionInfo* CInstModuleGui::GetMousePositionInfo(Gdiplus::PointF point) {
  CConnectorOut* view = GetOutput(0);
  return view ? view->L2R_GetMousePositionInfo(NewTriggerId(), &point) : nullptr;
}

bool CInstModuleGui::CollectGuiItems(wb::GuiItemLists& lists) {
  CConnectorOut* view = GetOutput(0);
  if (!m_synth || !view) return false;
  view->L2R_GetGuiItems(NewTriggerId(), &lists);
  // Entries that were in the list before the call count as well, so pass an empty list to learn
  // about this panel alone.
  return !lists.empty();
}

bool CInstModuleGui::CollectGuiItemsTo(std::vector<CInstWirelessIn*>& groups, CInstWirelessOut*& owner) {
  CConnectorOut* view = GetOutput(0);
  if (!m_synth || !view) return false;
  wb::WirelessOutList outputs;
  view->L2R_GetWirelessOuts(NewTriggerId(), &outputs);
  // The owner is set when exactly one wireless output is found; with none or several it keeps the
  // caller's value. The return value depends on the groups, not on the owner.
  if (outputs.size() == 1) {
    owner = outputs.front();
    owner->AppendPartners(groups);
  }
  return !groups.empty();
}

void CInstModuleGui::R2L_SetCapture(DWORD triggerId, CLink* link, WORD) {
  // The link is remembered here and the request goes on outward, so each panel on the way knows
  // where to send captured events.
  m_captureLink = link;
  if (CConnectorIn* parent = GetInput(0)) parent->R2L_SetCapture(triggerId);
}

void CInstModuleGui::R2L_ReleaseCapture(DWORD triggerId, WORD) {
  m_captureLink = nullptr;
  if (CConnectorIn* parent = GetInput(0)) parent->R2L_ReleaseCapture(triggerId);
}

Gdiplus::RectF* CInstModuleGui::R2L_GetViewArea(DWORD, WORD) {
  // The answer lives in a member, so the pointer outlasts the call, but the next request
  // overwrites it. A caller that needs the value longer should copy it.
  m_viewAreaAnswer = GetViewRect();
  return &m_viewAreaAnswer;
}

CInstModuleGui* CInstModuleGui::R2L_GetViewObject(DWORD, WORD) { return this; }

void CInstModuleGui::R2L_Redraw(DWORD triggerId, WORD outIndex) {
  // The area is relative to the view, so it starts at 0, 0 whatever the view's position is.
  Gdiplus::RectF whole(0.0f, 0.0f, m_layout.content.Width, m_layout.content.Height);
  R2L_RedrawArea(triggerId, &whole, outIndex);
}

void CInstModuleGui::R2L_RedrawArea(DWORD triggerId, Gdiplus::RectF* area, WORD) {
  if (!m_synth || !area || IsEmptyArea(*area)) return;
  if (IsEnabled())
    if (CConnectorIn* parent = GetInput(0)) {
      // Outward the area moves by the view's position: with the view at 10, 5, an area at 2, 3 is
      // reported at 12, 8.
      Gdiplus::RectF shifted(area->X + m_layout.view.X, area->Y + m_layout.view.Y, area->Width, area->Height);
      parent->R2L_RedrawArea(triggerId, &shifted);
    }
  // On the module's body in the editor: the part of the content rectangle the area covers.
  if (!m_parent || IsInTriggerFanOut() || m_parent->GetParent() != SessionOf(*m_synth).GetCurrentModule() ||
      m_parent->GetShownPanel() != this)
    return;
  // On the body the area moves by the content position instead, and is cut to the content so that
  // nothing beside it is redrawn.
  const Gdiplus::RectF& c = m_layout.content;
  const Gdiplus::RectF onBody =
      Intersection(Gdiplus::RectF(area->X + c.X, area->Y + c.Y, area->Width, area->Height), c);
  if (!IsEmptyArea(onBody)) RedrawsOf(*m_synth).QueueRedraw(m_parent, onBody);
}

CSchematicControlArea* CInstModuleGui::R2L_GetWndArea(DWORD triggerId, Gdiplus::RectF* area, float zoom, WORD) {
  if (!m_synth || !area) return nullptr;
  IEditorSession& session = SessionOf(*m_synth);
  // The view around the panel answers first, unless the editor's mouse came through this panel
  // on the module's body: then the control belongs there.
  if (session.GetMouseHost() != this)
    if (CConnectorIn* parent = GetInput(0)) {
      Gdiplus::RectF shifted(area->X + m_layout.view.X, area->Y + m_layout.view.Y, area->Width, area->Height);
      if (CSchematicControlArea* answer = parent->R2L_GetWndArea(triggerId, &shifted, zoom)) return answer;
    }
  // On the module's body in the schematic window, where the module lies in the open module.
  ISchematicView* view = session.GetSchematicView();
  if (!view || !m_parent || !m_parent->GetParent() || m_parent->GetParent() != session.GetCurrentModule()) return nullptr;
  const float z = view->GetViewZoom();
  const Gdiplus::PointF scroll = view->GetViewOffset();
  // Three positions add up in cells: the area in the view, the module in the open module, and the
  // content rectangle in the module.
  const float x = area->X + m_parent->GetX() + m_layout.content.X, y = area->Y + m_parent->GetY() + m_layout.content.Y;
  m_controlArea.owner = this;
  // Cells become window pixels by zoom and scroll: x = 10 at zoom 8 with a scroll of 20 gives 60.
  // The record is a member, so the next request overwrites it.
  m_controlArea.area = Gdiplus::RectF(x * z - scroll.X, y * z - scroll.Y, area->Width * z, area->Height * z);
  m_controlArea.zoom = zoom;
  m_controlArea.window = FromHandle(static_cast<HWND>(view->GetWindowHandle()));
  return &m_controlArea;
}

// --- view rectangle and anchoring ---

bool CInstModuleGui::SetViewRect(bool storeAnchorReference, const Gdiplus::RectF& r) {
  const Gdiplus::RectF old = GetViewRect();
  // An unchanged rectangle ends here, so a repeated message from the view around it causes no new
  // layout or notice.
  if (old.X == r.X && old.Y == r.Y && old.Width == r.Width && old.Height == r.Height) return false;
  m_layout.view = Gdiplus::PointF(r.X, r.Y);
  m_layout.content.Width = r.Width;
  m_layout.content.Height = r.Height;
  const bool frame = HasFrame();
  // This reverses MarginLimits, so that the content just reaches the right and bottom margins:
  // with a frame, content at X 1 and width 20 gives an outline width of 24.
  m_layout.outline = Gdiplus::SizeF(m_layout.content.X + r.Width + (frame ? 3.0f : 1.0f),
                                    m_layout.content.Y + r.Height + (frame ? 1.0f : 0.0f));
  // The old flags are cleared so that ApplyFrameMargins does not pull edges to the margins;
  // UpdateEdgeFlags finds them afresh afterwards.
  m_layout.edgeFlags = 0;
  if (m_parent && m_parent->GetShownPanel() == this)
    m_parent->RelayoutPanel();
  else
    ApplyFrameMargins();
  UpdateEdgeFlags();
  if (storeAnchorReference) {
    // The reference keeps the position relative to the far end of the surrounding view: X 80 in a
    // view 100 wide is stored as -20. It is cleared first, so without a surrounding area the panel
    // has no anchor.
    m_layout.anchorReference.reset();
    if (CConnectorIn* parent = GetInput(0))
      if (const Gdiplus::RectF* p = parent->R2L_GetViewArea(NewTriggerId()))
        m_layout.anchorReference = Gdiplus::RectF(r.X - p->Width, r.Y - p->Height, r.Width, r.Height);
  } else if (m_synth) {
    ModuleViewChanged(*m_synth, m_parent);
  }
  return true;
}

void CInstModuleGui::L2R_ViewAreaChanged(DWORD triggerId, WORD inIndex) {
  // Without a stored reference the panel does not follow its surroundings.
  if (inIndex != 0 || !m_layout.anchorReference) return;
  CConnectorIn* parent = GetInput(0);
  const Gdiplus::RectF* p = parent ? parent->R2L_GetViewArea(triggerId) : nullptr;
  if (!p) return;
  const Gdiplus::RectF& ref = *m_layout.anchorReference;
  const BYTE a = m_layout.anchorFlags;
  Gdiplus::RectF v = GetViewRect();
  // One axis: bits near (left or top) and far (right or bottom).
  auto follow = [](float& pos, float& size, bool nearEdge, bool farEdge, float parentSize, float refPos, float refSize) {
    // With both bits the view moves and keeps its size: a reference of -20 in a parent now 120
    // wide puts it at 100.
    if (nearEdge && farEdge) {
      pos = parentSize + refPos;
    } else if (nearEdge) {
      // With the near bit alone the far edge stays put. A view from 80 to 90 with reference -20 in
      // a parent shrunk to 95 starts at 75 and becomes 15 wide.
      const float end = pos + size;
      pos = parentSize + refPos;
      size = std::max(1.0f, end - pos);
    } else if (farEdge) {
      // With the far bit alone the position stays. For a view at 80 with reference -20 and width
      // 10, a parent of 120 gives 120 - 20 + 10 - 80 = 30.
      size = std::max(1.0f, parentSize + refPos + refSize - pos);
    }
  };
  follow(v.X, v.Width, a & 1, a & 4, p->Width, ref.X, ref.Width);
  follow(v.Y, v.Height, a & 2, a & 8, p->Height, ref.Y, ref.Height);
  // Passing false leaves the reference as it was, so repeated resizing starts from the same
  // numbers and does not drift.
  SetViewRect(false, v);
}

// --- mouse from the editor and pictures ---

void CInstModuleGui::OnMouse(CGuiMouseEvent* event) {
  if (!event || !m_parent) return;
  if (event->m_kind == CGuiMouseEvent::Move && !GetInput1Flag()) return;
  CConnectorOut* view = GetOutput(0);
  if (!view) return;
  // The host must be set before the event goes out, because R2L_GetWndArea checks it to place a
  // control on the module's body and not in the surrounding view.
  if (m_synth) SessionOf(*m_synth).SetMouseHost(this);
  // The editor gives positions in the open module, so the module's position and the content's are
  // subtracted; the view position has no part on the body.
  RelativePosition relative(event->m_x, event->m_y,
                            Gdiplus::PointF(m_parent->GetX() + m_layout.content.X, m_parent->GetY() + m_layout.content.Y));
  view->L2R_TriggerIdMouse(NewTriggerId(), event);
}

std::unique_ptr<Gdiplus::Bitmap> CInstModuleGui::RenderPicture(int width, int height, float zoom, int flags) {
  // The bitmap is at least 1 x 1, even for a size of zero or less. It is separate from the kept
  // pictures and belongs to the caller.
  auto picture = std::make_unique<Gdiplus::Bitmap>(std::max(1, width), std::max(1, height), Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(picture.get());
  g.Clear(0x00FFFFFF);
  const Gdiplus::RectF dirty(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
  g.SetClip(dirty);
  g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  if (CConnectorOut* view = GetOutput(0)) {
    Gdiplus::PointF offset(0.0f, 0.0f);
    // Without a synth, 1 stands in for a fresh trigger id.
    view->L2R_TriggerIdDraw(m_synth ? NewTriggerId() : 1, &g, &offset, zoom, &dirty, flags);
  }
  return picture;
}

// --- the kept picture on the module's body ---

void CInstModuleGui::FreeCachedImages() {
  m_image.reset();
  m_secondImage.reset();
}

// Nothing is erased here, so the caller has to clear the dirty part first or the new drawing
// blends over the old.
void CInstModuleGui::DrawViewInto(Gdiplus::Bitmap* image, float zoom, const Gdiplus::RectF& dirty, int flags) {
  Gdiplus::Graphics g(image);
  g.SetClip(dirty);
  g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  if (CConnectorOut* view = GetOutput(0)) {
    Gdiplus::PointF offset(0.0f, 0.0f);
    view->L2R_TriggerIdDraw(m_synth ? NewTriggerId() : 1, &g, &offset, zoom, &dirty, flags);
  }
}

Gdiplus::Bitmap* CInstModuleGui::RenderToImage(float zoom, int width, int height, const Gdiplus::RectF& dirty, int flags) {
  std::unique_ptr<Gdiplus::Bitmap>* kept = &m_image;
  // The low four bits of the flags give the kind of request. Kind 2 accepts a kept picture even if
  // its size differs from the one asked for.
  if ((flags & 0xF) == 2) {
    // A request of kind 2 takes whatever picture is kept, as it is.
    if (m_image) return m_image.get();
    if (m_secondImage) return m_secondImage.get();
    kept = &m_secondImage;
  }
  std::unique_ptr<Gdiplus::Bitmap>& image = *kept;
  if (image && (static_cast<int>(image->GetWidth()) != width || static_cast<int>(image->GetHeight()) != height))
    image.reset();
  if (image) {
    // Without bit 0x100 a kept picture of the right size is returned unchanged, and the dirty
    // rectangle has no effect.
    if (flags & 0x100) {
      Gdiplus::Graphics g(image.get());
      if (dirty.X <= 0 && dirty.Y <= 0 && dirty.GetRight() >= width && dirty.GetBottom() >= height) {
        g.Clear(0x00FFFFFF);
      } else {
        // Source copy is what makes this an erase: with normal blending, filling with a fully
        // transparent colour would leave the old pixels in place.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        Gdiplus::SolidBrush clear(0x00FFFFFF);
        g.FillRectangle(&clear, dirty);
      }
      DrawViewInto(image.get(), zoom, dirty, flags);
    }
    return image.get();
  }
  image = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(image.get());
    g.Clear(0x00FFFFFF);
  }
  // A new picture is drawn in full whatever part was dirty, because later calls may use the rest
  // of it.
  DrawViewInto(image.get(), zoom, Gdiplus::RectF(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)), flags);
  return image.get();
}

void CInstModuleGui::DrawPanel(Gdiplus::PointF position, Gdiplus::Graphics* g, float zoom, const Gdiplus::RectF* clip,
                               int flags) {
  if (!g) return;
  // Sizes round up so that a partly covered pixel is kept: 21 cells at zoom 2.5 give 53 pixels.
  // The negated test that follows also turns away a size that is not a number.
  const float w = std::ceil(zoom * m_layout.content.Width), h = std::ceil(zoom * m_layout.content.Height);
  // A picture no window could show (or a damaged size) is not made.
  if (!(w >= 1.0f && h >= 1.0f && w <= 16384.0f && h <= 16384.0f)) return;
  const int width = static_cast<int>(w), height = static_cast<int>(h);
  Gdiplus::RectF dirty(0.0f, 0.0f, w, h);
  // The clip counts from the picture's corner. If it misses the picture, nothing is rendered or
  // drawn.
  if (clip && !Gdiplus::RectF::Intersect(dirty, *clip, Gdiplus::RectF(0.0f, 0.0f, w, h))) return;
  Gdiplus::Bitmap* image = RenderToImage(zoom, width, height, dirty, flags);
  if (!image) return;
  // With a clip just the dirty part is copied, from and to rectangles of the same size, so it is
  // not scaled.
  if (clip)
    g->DrawImage(image, Gdiplus::RectF(zoom * position.X + dirty.X, zoom * position.Y + dirty.Y, dirty.Width, dirty.Height),
                 dirty.X, dirty.Y, dirty.Width, dirty.Height, Gdiplus::UnitPixel);
  else
    g->DrawImage(image, Gdiplus::RectF(zoom * position.X, zoom * position.Y, w, h));
  // In a product only the panels of the modules directly in the shown module keep a picture.
  const int mode = RunMode();
  if ((mode == 2 || mode == 3) &&
      !(m_synth && m_parent && m_parent->GetParent() && m_parent->GetParent() == SessionOf(*m_synth).GetCurrentModule()))
    FreeCachedImages();
}
