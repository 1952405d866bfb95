// The schematic window's pointer input: the wheel (offered to the component under the pointer,
// else zoom about the pointer or scroll), the middle button and panning, and the left press's
// start of panning with the left Alt key, the press an interactive element takes and the
// selection a press elsewhere makes.
#include <algorithm>
#include <cmath>

#include "editor/window/SchematicWnd.h"
#include "model/GuiMouseEvent.h"
#include "model/Inst.h"
#include "platform/MessageLoop.h"
#include "platform/RunMode.h"

using Gdiplus::PointF;

namespace {

constexpr float kMaxWheelZoom = 200.0f;
constexpr float kWheelZoomStep = 1.2f;
constexpr int kSnapshotMaxZoom = 4;

// The process-wide last point a schematic window's move handling ran at.
POINT g_lastDispatched{-32768, -32768};

bool IsKeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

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
    m_view.RefreshPanels(1, true);
    m_bufferStale = true;
  } else {
    const PointF by = (flags & MK_SHIFT) ? PointF(-2 * notches, 0) : PointF(0, -2 * notches);
    m_view.ScrollBy(m_view.GetScroll(), by);
    m_view.RefreshPanels(1, true);
  }
  Repaint(0);
  ResendMouseMove();
}

void CSchematicWnd::OnMButtonDown(UINT, POINT point) {
  SetFocus();
  SetCapture();
  m_pressPoint = point;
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
  m_ignoreNextUp = false;
  m_menuOpen = false;
  m_pressPoint = point;
  m_prevPointerPoint = m_pointerPoint;
  m_pointerPoint = point;
  SetCapture();
  m_captured = true;
  // The left Alt key makes a left press pan until its release.
  if (RunMode() == 0 && IsKeyDown(VK_LMENU)) {
    BeginPointerPan();
    return;
  }
  if (RunMode() != 0) return;
  // The selection follows the press: with Shift the component under it leaves or joins the
  // selection; without, a component not yet selected becomes the only one, and empty space
  // clears the selection.
  const bool shift = (flags & MK_SHIFT) != 0;
  const PointF view = m_view.ClientToView(PointF(static_cast<float>(point.x), static_cast<float>(point.y)));
  CItemHandle item;
  if (m_view.HitTestItem(view, item)) {
    // A press on a component's interactive element goes to the component, which then receives
    // every move until the capture ends; the selection stays as it was.
    const float z = m_view.GetZoom();
    if (item.HitTestGuiElement(view, z)) {
      if (m_guiCapture.IsEmpty()) m_guiCapture = item;
      item.SendLButtonDown(view, z);
      return;
    }
    if (shift) {
      m_view.SetSelected(item, !m_view.IsSelected(item));
    } else if (!m_view.IsSelected(item)) {
      m_view.ClearSelection();
      m_view.SetSelected(item, true);
    }
  } else if (!shift) {
    m_view.ClearSelection();
  }
  Repaint(0);
}

void CSchematicWnd::BeginPointerPan() {
  if (RunMode() != 0) return;
  if (!m_panSnapshot && m_view.GetZoom() <= kSnapshotMaxZoom && m_view.GetOpenModule()) {
    const float z = m_view.GetZoom();
    const int side = static_cast<int>(2 * z + wb::kSchematicExtent * z + 4);
    auto snapshot = std::make_unique<Gdiplus::Bitmap>(side, side, Gdiplus::PixelFormat32bppPARGB);
    {
      Gdiplus::Graphics g(snapshot.get());
      g.SetSmoothingMode(Gdiplus::SmoothingModeHighSpeed);
      m_view.PaintSnapshot(&g, Gdiplus::RectF(0, 0, static_cast<float>(side), static_cast<float>(side)));
    }
    m_panSnapshot = std::move(snapshot);
  }
  BeginPan(m_dragMode);
}

bool CSchematicWnd::PanTo(POINT point) {
  const PointF to(m_panStartScroll.X + static_cast<float>(m_pressPoint.x - point.x),
                  m_panStartScroll.Y + static_cast<float>(m_pressPoint.y - point.y));
  if (!m_view.ScrollTo(to, true)) return false;
  m_hoverConnectorItem = CItemHandle();
  m_hoverConnector = -1;
  m_showConnectorInfo = false;
  Repaint(0);
  m_view.RefreshPanels(1, true);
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
  m_view.RefreshPanels(1, true);
}

void CSchematicWnd::DispatchMouseMove(POINT point, UINT) {
  if (point.x == g_lastDispatched.x && point.y == g_lastDispatched.y && m_dragMode != kPanning) return;
  g_lastDispatched = point;
  if (m_renameEdit.IsOpen()) return;
  if (!m_guiCapture.IsEmpty()) {
    const float z = m_view.GetZoom();
    m_guiCapture.SendCapturedMouseMove(m_view.ClientToView(PointF(static_cast<float>(point.x), static_cast<float>(point.y))), z);
    return;
  }
  if (m_dragMode == kPanning) PanTo(point);
}
