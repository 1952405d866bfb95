// The schematic window's pointer input: the wheel (offered to the component under the pointer,
// else zoom about the pointer or scroll), the middle button and panning, and the left press's
// start of panning with the left Alt key, the press an interactive element takes and the
// selection a press elsewhere makes.
#include <algorithm>
#include <cmath>

#include "editor/actions/Actions.h"
#include "editor/items/LinkHandle.h"
#include "editor/session/EditorSession.h"
#include "editor/window/SchematicWnd.h"
#include "engine/Synth.h"
#include "model/GuiMouseEvent.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "platform/MessageLoop.h"
#include "platform/Mutex.h"
#include "platform/RunMode.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr float kMaxWheelZoom = 200.0f;
constexpr float kWheelZoomStep = 1.2f;
constexpr int kSnapshotMaxZoom = 4;


CSingleLock GuiLock(CSynth* synth) { return CSingleLock(synth ? &synth->Redraws().GetPaintLock() : nullptr, TRUE); }


}  // namespace

void CSchematicWnd::FlushMouseWheelMessages() {
  MSG msg;
  while (PeekMessage(&msg, GetSafeHwnd(), WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) {
  }
}

void CSchematicWnd::OnMouseWheel(UINT flags, short delta, POINT screen) {
  // A burst of wheel messages is answered once, however the handler ends.
  struct FlushOnExit {
    CSchematicWnd* wnd;
    ~FlushOnExit() { wnd->FlushMouseWheelMessages(); }
  } flush{this};
  POINT client = screen;
  ScreenToClient(&client);
  const Gdiplus::RectF area = ClientRectF();
  if (m_renameEdit.IsOpen() || client.x < area.X || client.y < area.Y || client.x >= area.GetRight() ||
      client.y >= area.GetBottom() || (m_dragMode >= kPanning && m_dragMode <= kResizingItem))
    return;
  const float notches = static_cast<float>(delta) / 120.0f;
  const PointF view = m_view.ClientToView(PointF(static_cast<float>(client.x), static_cast<float>(client.y)));
  const float z = m_view.GetZoom();
  CGuiMouseEvent event;
  event.m_x = view.X / z;
  event.m_y = view.Y / z;
  event.m_zoom = z;
  event.m_wheel = notches;
  event.m_ctrl = IsKeyDown(VK_CONTROL);
  event.m_shift = IsKeyDown(VK_SHIFT);
  if (CInst* captured = m_guiCapture.GetItem()) {
    event.m_kind = CGuiMouseEvent::WheelCaptured;
    captured->OnMouse(&event);
    return;
  }
  if (CInst* hovered = m_hoverItem.GetItem()) {
    event.m_kind = CGuiMouseEvent::Wheel;
    hovered->OnMouse(&event);
    if (event.m_handled) return;
  }
  if (RunMode() != 0) return;
  if (IsKeyDown(VK_CONTROL) == m_wheelScrolls) {
    // One zoom step per message whatever its notches; the point under the pointer comes to the
    // centre of the window.
    float zoom = notches > 0 ? std::ceil(z * kWheelZoomStep) : std::floor(z / kWheelZoomStep);
    zoom = std::max(1.0f, std::min(kMaxWheelZoom, zoom));
    if (zoom == z) return;
    const PointF scroll = m_view.GetScroll();
    const float cx = std::floor(area.Width / 2), cy = std::floor(area.Height / 2);
    const PointF to(std::max(0.0f, std::round((static_cast<float>(client.x) + scroll.X) * zoom / z) - cx),
                    std::max(0.0f, std::round((static_cast<float>(client.y) + scroll.Y) * zoom / z) - cy));
    HideInfoPanels();
    m_view.SetZoomAt(to, zoom);
    m_view.Navigation().RefreshPanels(1, true);
    m_bufferStale = true;
  } else {
    const PointF by = (flags & MK_SHIFT) ? PointF(-2 * notches, 0) : PointF(0, -2 * notches);
    m_view.ScrollBy(m_view.GetScroll(), by);
    m_view.Navigation().RefreshPanels(1, true);
  }
  Repaint(0);
  ResendMouseMove();
}

void CSchematicWnd::OnMButtonDown(UINT, POINT point) {
  SetFocus();
  SetCapture();
  if (m_dragMode == kIdle || m_dragMode == kSyncPick) m_pressPoint = point;
  m_pointerPoint = point;
  if (RunMode() != 0) return;
  if (m_middleResetsView) {
    m_view.ResetZoom();
    m_hoverActionButton = -1;
    m_bufferStale = true;
    Repaint(0);
    ResendMouseMove();
  } else {
    BeginPointerPan();
  }
}

void CSchematicWnd::OnLButtonDown(UINT flags, POINT point) {
  m_ignoreNextDblClk = false;
  m_ignoreNextUp = false;
  // A press that brings the focus back paints even during the gesture it starts.
  if (::GetFocus() != GetSafeHwnd()) m_forcePaint = true;
  if (m_menuOpen) {
    m_menuOpen = false;
    Repaint(0);
  }
  SetFocus();
  SetCapture();
  // A press during a gesture (its button still held, or a button lost on the way) leaves the
  // gesture's own press where it was.
  if (m_dragMode == kIdle || m_dragMode == kSyncPick) m_pressPoint = point;
  m_prevPointerPoint = m_pointerPoint;
  m_pointerPoint = point;
  m_captured = true;
  const bool editing = RunMode() == 0;
  // The left Alt key makes a left press pan until its release.
  if (editing && IsKeyDown(VK_LMENU)) {
    BeginPointerPan();
    return;
  }
  if (m_hoverActionButton != -1) {
    m_actionPressArmed = true;
    return;
  }
  if (m_dragMode != kIdle && m_dragMode != kSyncPick) return;
  const bool shift = (flags & MK_SHIFT) != 0, ctrl = (flags & MK_CONTROL) != 0;
  const PointF view = m_view.ClientToView(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
  const float z = m_view.GetZoom();
  CItemHandle item;
  if (!m_view.HitTestItem(view, item, ctrl)) {
    // Empty space: a link there takes the press, else the rubber band starts.
    if (m_dragMode == kIdle && editing) {
      if (CLink* link = HitTestLink(view)) {
        PressLink(link, flags, point);
        return;
      }
    }
    BeginRubberBand(shift);
    return;
  }
  if (m_dragMode == kIdle && editing) {
    // A press on an output draws a new link; on a linked input it lifts the input's last link,
    // which stays attached to its output while it is dragged.
    const int connector = item.Connectors().HitTestConnector(view, z);
    if (connector >= 0 && !item.Connectors().IsInputIndex(connector)) {
      BeginNewLink(m_view.ViewToClient(item.Connectors().GetConnectorPosition(connector, z)), point);
      return;
    }
    if (connector >= 0 && item.Links().IsInputLinked(connector)) {
      if (CLink* lifted = item.Links().GetLastInputLink(connector)) {
        const PointF out = CLinkHandle(lifted).GetOutputPoint();
        BeginNewLink(m_view.ViewToClient(PointF(out.X * z, out.Y * z)), point);
        return;
      }
    }
    // The unlocked front panel of a selected module takes the press for its own gestures.
    if (FrontPanelButtonDown(item, flags, point)) return;
    // A link over a component that is not selected takes the press, unless it crosses the
    // component's code text.
    if (!m_view.IsSelected(item) && !IsOnCodeText(item, view)) {
      if (CLink* link = HitTestLink(view)) {
        PressLink(link, flags, point);
        return;
      }
    }
  }
  // The component click: an interactive element takes the press; a label may be renamed; else
  // the selection follows the press.
  CInst* element = item.Pointer().HitTestGuiElement(view, z);
  const bool onLabel = editing && item.Pointer().IsOnLabel(z, view) && (!item.GetLabel().IsEmpty() || ctrl);
  // Otherwise the long label of a connector the user may rename, on a selected component.
  const int renamed = editing && !onLabel ? m_view.HitTestRenameConnector(item, view, ctrl) : -1;
  // While a sync source hands out its group, a module's own elements do not keep the selection.
  const bool picking = m_dragMode == kSyncPick;
  if (editing && (!element || (picking && item.IsModule())) && !onLabel && renamed < 0) {
    const RectF before = m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true));
    if (shift) {
      m_view.SetSelected(item, !m_view.IsSelected(item));
      Repaint(0);
    } else if (!m_view.IsSelected(item)) {
      m_view.ClearSelection();
      m_view.SetSelected(item, true);
      RedrawClientArea(UnionOfAreas(before, m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true))));
    }
  }
  if (picking) {
    if (!ctrl && item.IsModule()) ApplySyncPick();
    return;
  }
  if (element && (item.IsModule() || editing)) {
    // The component then receives every move until the capture ends; the selection stays.
    CSingleLock lock = GuiLock(GetSynth());
    if (m_guiCapture.IsEmpty()) m_guiCapture = item;
    item.Pointer().SendLButtonDown(view, z);
    return;
  }
  if (!editing || m_dragMode != kIdle) return;
  if (m_view.GetSelection().size() == 1 && m_view.IsSelected(item) && item.Pointer().IsOnResizeHandle(view, z)) {
    BeginResizeItem();
  } else if (onLabel || renamed >= 0) {
    m_editItem = item;
    m_editConnectorIndex = onLabel ? -1 : renamed;
    BeginRename();
  } else if (IsOnPropertiesButton(item, view)) {
    PressPropertiesButton(item, ctrl);
  } else {
    m_movedItems = m_view.GetSelection();
    if (m_movedItems.size() == 1) StartAutoLink(m_movedItems.front());
    BeginMoveItems(point);
  }
}

bool CSchematicWnd::IsOnPropertiesButton(const CItemHandle& item, PointF view) const {
  if (!item.IsModule() || !item.Panels().ListHasSupersededGui()) return false;
  const float z = m_view.GetZoom();
  const RectF r = item.GetRect(z);
  return view.X >= r.GetRight() - 3 * z && view.X < r.GetRight() - z && view.Y >= r.GetBottom() - 2 * z &&
         view.Y < r.GetBottom();
}

void CSchematicWnd::PressPropertiesButton(const CItemHandle& item, bool ctrl) {
  RenderAll();
  // The panels a module shows, its place and its pinned mark are kept in the file: one undoable
  // step.
  const std::vector<CItemHandle> selection = m_view.GetSelection();
  if (!ctrl) {
    ExecuteAction(new CSchematicActionSwitchProperties(&m_view, selection, true, -1));
  } else if (item.Panels().HasSupersededGui()) {
    // The pinned marks all take the opposite of the clicked module's.
    const bool pinned = !item.AsModule()->ArePropertiesPinned();
    ExecuteAction(new CSchematicActionSwitchProperties(&m_view, selection, false, pinned ? 1 : 0));
  } else {
    ExecuteAction(new CSchematicActionSwitchProperties(&m_view, selection, true, 1));
  }
  m_bufferStale = true;
  Repaint(0);
}

void CSchematicWnd::OnLButtonUp(UINT flags, POINT point) {
  if (m_ignoreNextUp) {
    m_ignoreNextUp = false;
    return;
  }
  CSingleLock lock = GuiLock(GetSynth());
  // The window gives the mouse back: the component that held it hears the end of its press
  // (OnCaptureChanged) before the element under the pointer hears the release.
  if (HasCapture()) ReleaseCapture();
  m_prevPointerPoint = m_pointerPoint;
  m_pointerPoint = point;
  bool repaint = false;
  if (!m_guiCapture.IsEmpty()) {
    const PointF view = m_view.ClientToView(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
    const CItemHandle captured = m_guiCapture;
    captured.Pointer().SendCaptureLost(view, m_view.GetZoom());
    if (m_guiCapture == captured) captured.Pointer().SendLButtonUp(view, m_view.GetZoom());
    m_guiCapture = CItemHandle();
  } else {
    switch (m_dragMode) {
      case kPanelRubberBand:
      case kResizingPanel:
      case kPanelUnit:
      case kPanelAlignment:
      case kResizingPanelItem:
      case kMovingPanelItems:
        FrontPanelButtonUp(flags, point);
        repaint = true;
        break;
      case kMovingItems:
        EndMoveByRelease(point);
        repaint = true;
        break;
      case kRubberBand:
        EndRubberBand();
        repaint = true;
        break;
      case kNewLink:
        if (m_linkTargetValid) EndNewLink(m_pressPoint, point);
        ResetSuggestion();
        m_dragMode = kIdle;
        m_linkTargetValid = false;
        m_hoverConnectorItem = CItemHandle();
        m_hoverConnector = -1;
        m_showConnectorInfo = false;
        repaint = true;
        break;
      case kResizingItem:
        EndResizeItem();
        repaint = true;
        break;
      case kMovingLinkPoint:
        CommitLinkPointDrag();
        repaint = true;
        break;
      default: {
        if (m_hoverActionButton != -1 && m_actionPressArmed) {
          // The press on an action-bar button runs its command now; a double-click does not follow.
          m_ignoreNextDblClk = true;
          repaint = OnActionBarClick(m_hoverActionButton);
          m_actionPressArmed = false;
          break;
        }
        const PointF view = m_view.ClientToView(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
        CItemHandle item;
        if (m_view.HitTestItem(view, item) && item.Pointer().HitTestGuiElement(view, m_view.GetZoom()))
          item.Pointer().SendLButtonUp(view, m_view.GetZoom());
        break;
      }
    }
  }
  // Once both went out, a released button ends every component's mouse capture.
  if (CSynth* synth = GetSynth()) EditorSessionOf(*synth).ReleaseMouseCaptures();
  EndPanByRelease();
  if (m_hoverActionButton == -1) StopAutoLink();
  if (repaint && RunMode() == 0) {
    m_bufferStale = true;
    Repaint(0);
    m_view.Navigation().RefreshPanels(1, true);
  }
  m_captured = false;
  m_movedItems.clear();
  DispatchMouseMove(point, flags);
}

void CSchematicWnd::OnLButtonDblClk(UINT flags, POINT point) {
  m_ignoreNextUp = true;
  if (m_ignoreNextDblClk) {
    m_ignoreNextDblClk = false;
    return;
  }
  if (m_hoverActionButton != -1 || m_showLinkInfo) return;
  const bool editing = RunMode() == 0;
  const PointF view = m_view.ClientToView(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
  const float z = m_view.GetZoom();
  CItemHandle item;
  if (m_view.HitTestItem(view, item, (flags & MK_CONTROL) != 0)) {
    // The unlocked front panel of a selected module takes the double-click (alignment, the unit,
    // into a sub-panel or back out); it then goes on as a press.
    if (m_dragMode == kIdle && editing && !item.Pointer().IsOnResizeHandle(view, z) &&
        FrontPanelDoubleClick(item, flags, point)) {
      OnLButtonDown(flags, point);
      return;
    }
    if (m_dragMode == kIdle && item.Pointer().HitTestGuiElement(view, z)) {
      CSingleLock lock = GuiLock(GetSynth());
      if (m_guiCapture.IsEmpty()) m_guiCapture = item;
      if (item.Pointer().SendLButtonDblClk(view, z)) {
        m_guiCapture = CItemHandle();
        return;
      }
      OnLButtonDown(flags, point);
      return;
    }
    const int connector = item.Connectors().HitTestConnector(view, z);
    const bool onLinkedInput =
        connector >= 0 && item.Connectors().IsInputIndex(connector) && item.Links().IsInputLinked(connector);
    if (editing && (m_dragMode == kIdle || (m_dragMode == kSyncPick && (flags & MK_CONTROL))) && item.IsModule() &&
        m_view.IsSelected(item) && !onLinkedInput && OpenSelectedModule())
      return;
  } else if (editing && OpenParentModule()) {
    return;
  }
  OnLButtonDown(flags, point);
}

void CSchematicWnd::BeginPointerPan() {
  if (RunMode() != 0) return;
  if (!m_panSnapshot && m_view.GetZoom() <= kSnapshotMaxZoom && m_view.GetOpenModule()) {
    const float z = m_view.GetZoom();
    // The snapshot starts where the scroll range does, so that what items paint before the
    // origin (a module's pins at Root's corner) moves along too.
    const Gdiplus::RectF range = m_view.GetScrollRange();
    const Gdiplus::PointF origin(range.X, range.Y);
    const int side = static_cast<int>(2 * z + wb::kSchematicExtent * z + 4 - std::min(origin.X, origin.Y));
    auto snapshot = std::make_unique<Gdiplus::Bitmap>(side, side, Gdiplus::PixelFormat32bppPARGB);
    {
      Gdiplus::Graphics g(snapshot.get());
      g.SetSmoothingMode(Gdiplus::SmoothingModeHighSpeed);
      g.TranslateTransform(-origin.X, -origin.Y);
      m_view.Painter().PaintSnapshot(&g, Gdiplus::RectF(0, 0, static_cast<float>(side), static_cast<float>(side)));
    }
    m_panSnapshot = std::move(snapshot);
    m_panSnapshotOrigin = origin;
  }
  BeginPan(m_dragMode);
}

bool CSchematicWnd::PanTo(POINT point) {
  const PointF to(m_panStartScroll.X + static_cast<float>(m_panPressPoint.x - point.x),
                  m_panStartScroll.Y + static_cast<float>(m_panPressPoint.y - point.y));
  if (!m_view.ScrollTo(to, true)) return false;
  m_hoverConnectorItem = CItemHandle();
  m_hoverConnector = -1;
  m_showConnectorInfo = false;
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
  return true;
}

void CSchematicWnd::EndPanByRelease() {
  if (RunMode() != 0 || m_dragMode != kPanning) {
    EndPan();
    return;
  }
  EndPan();
  const PointF s = m_view.GetScroll();
  m_view.ScrollTo(PointF(std::round(s.X), std::round(s.Y)), false);
  m_bufferStale = true;
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
}

void CSchematicWnd::OnMouseLeave() {
  // The pointer left: the hover follows it to where it is now (outside), unless a context menu
  // took it.
  if (m_menuOpen) return;
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(&at);
  DispatchMouseMove(at, 0);
}

void CSchematicWnd::DispatchMouseMove(POINT point, UINT flags) {
  if (point.x == m_lastDispatched.x && point.y == m_lastDispatched.y && m_dragMode != kPanning) return;
  m_lastDispatched = point;
  if (m_renameEdit.IsOpen()) return;
  // Components hear the pointer and gestures change the schematic under the engine's GUI lock,
  // which its timers and the painting of other windows take too.
  CSingleLock lock = GuiLock(GetSynth());
  if (!m_guiCapture.IsEmpty()) {
    const float z = m_view.GetZoom();
    m_guiCapture.Pointer().SendCapturedMouseMove(
        m_view.ClientToView(PointF(static_cast<float>(point.x), static_cast<float>(point.y))), z);
    return;
  }
  const PointF view = m_view.ClientToView(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
  const float z = m_view.GetZoom();
  const bool editing = RunMode() == 0;
  // The component under the pointer hears the move (kind 3) while it hovers there.
  if (!m_hoverItem.IsEmpty()) m_hoverItem.Pointer().SendMouseMove(view, z);
  if (m_dragMode == kMovingItems) {
    m_hoverItem = CItemHandle();
  } else {
    CItemHandle under;
    if (!m_view.HitTestItem(view, under)) {
      m_hoverItem = CItemHandle();
    } else if (!(under == m_hoverItem)) {
      under.Pointer().SendMouseMove(view, z);
      if (editing || under.IsModule()) m_hoverItem = under;
    }
  }
  switch (m_dragMode) {
    case kPanning: PanTo(point); break;
    case kMovingItems: DragMoveItems(m_prevPointerPoint, point); break;
    case kNewLink: DragNewLink(m_prevPointerPoint, point); break;
    case kMovingLinkPoint: DragLinkPoint(point); break;
    case kRubberBand: DragRubberBand(point); break;
    case kResizingItem: DragResizeItem(m_prevPointerPoint, point); break;
    case kPanelRubberBand:
    case kResizingPanel:
    case kResizingPanelItem:
    case kMovingPanelItems: FrontPanelDrag(flags, m_prevPointerPoint, point); break;
    default: break;
  }
  // An interactive element under the pointer hears it move (again, when its component is the
  // hovered one).
  if (m_dragMode == kIdle && !(editing && IsKeyDown(VK_LMENU)) && m_hoverActionButton == -1 && !m_showConnectorInfo) {
    CItemHandle under;
    if (m_view.HitTestItem(view, under) && under.Pointer().HitTestGuiElement(view, z))
      under.Pointer().SendMouseMove(view, z);
  }
  if (editing) {
    UpdateActionBarHover(point);
    UpdateConnectorHover(point);
    UpdateLinkHover(point);
    UpdateLabelHover(point);
  }
  UpdateCursorAndHints(point);
}
