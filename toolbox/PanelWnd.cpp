#include "toolbox/PanelWnd.h"

#include <cmath>

#include "editor/controls/GraphicsControlWnd.h"
#include "platform/gdiplus/Gdiplus.h"

CPanelWnd::~CPanelWnd() { m_toolTip.DestroyWindow(); }

int CPanelWnd::OnCreate() {
  m_toolTip.Create();
  return 0;
}

void CPanelWnd::OnDestroy() { m_toolTip.DestroyWindow(); }

void CPanelWnd::Redraw() {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  if (dc.GetGraphics() && m_handlers.draw) m_handlers.draw(dc.GetGraphics());
}

void CPanelWnd::ShowHint(const CString& tip, const Gdiplus::RectF& tool, const CString& status) {
  if (tip == m_tip && status == m_status) return;
  m_tip = tip;
  m_status = status;
  const RECT r{static_cast<LONG>(std::lround(tool.X)), static_cast<LONG>(std::lround(tool.Y)),
               static_cast<LONG>(std::lround(tool.X + tool.Width)), static_cast<LONG>(std::lround(tool.Y + tool.Height))};
  if (!tip.IsEmpty() && r.right > r.left && r.bottom > r.top)
    m_toolTip.SetTip(tip, r);
  else
    m_toolTip.Hide();
  // Without a status text the tip is the status.
  wb::NotifyMainWindow(GetSafeHwnd(), status.IsEmpty() ? tip : status, status.IsEmpty() ? CString() : tip, false);
}

bool CPanelWnd::PreTranslateMessage(MSG* msg) {
  m_toolTip.RelayEvent(*msg);
  return CWnd::PreTranslateMessage(msg);
}

void CPanelWnd::OnSize(UINT, int cx, int cy) {
  if (m_handlers.size) m_handlers.size(static_cast<float>(cx), static_cast<float>(cy));
  Invalidate();
}

void CPanelWnd::OnPaint() {
  CPaintDC dc(this);
  if (dc.GetGraphics() && m_handlers.draw) m_handlers.draw(dc.GetGraphics());
}

LRESULT CPanelWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const Gdiplus::PointF at(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)));
  // The panels have no double-click: the second press of a quick pair is a press like the first
  // (a click on the search field right after another there still starts the search).
  if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && m_handlers.click) {
    if (m_handlers.click(at)) Redraw();
    return 0;
  }
  if (message == WM_LBUTTONUP && m_handlers.release) {
    if (m_handlers.release(at)) Redraw();
    return 0;
  }
  if ((message == WM_MOUSEMOVE || message == WM_MOUSELEAVE) && m_handlers.move) {
    // The far-away point clears every hover.
    const bool left = message == WM_MOUSELEAVE;
    if (m_handlers.move(left ? Gdiplus::PointF(-999, -999) : at, left ? 0 : static_cast<UINT>(wParam))) Redraw();
    return 0;
  }
  if (message == WM_MOUSEWHEEL && m_handlers.wheel) {
    // The wheel's point is a screen point.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(&point);
    const int delta = static_cast<short>(static_cast<unsigned>(wParam >> 16) & 0xFFFF);
    if (m_handlers.wheel(Gdiplus::PointF(static_cast<float>(point.x), static_cast<float>(point.y)), delta)) Redraw();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
