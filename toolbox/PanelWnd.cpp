#include "toolbox/PanelWnd.h"

#include "platform/gdiplus/Gdiplus.h"

void CPanelWnd::Redraw() {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  if (dc.GetGraphics() && m_handlers.draw) m_handlers.draw(dc.GetGraphics());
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
  if (message == WM_LBUTTONDOWN && m_handlers.click) {
    if (m_handlers.click(Gdiplus::PointF(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)))))
      Redraw();
    return 0;
  }
  if (message == WM_LBUTTONUP && m_handlers.release) {
    if (m_handlers.release(Gdiplus::PointF(static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam)))))
      Redraw();
    return 0;
  }
  if (message == WM_MOUSEWHEEL && m_handlers.wheel) {
    // The wheel's point is a screen point.
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(&at);
    const int delta = static_cast<short>(static_cast<unsigned>(wParam >> 16) & 0xFFFF);
    if (m_handlers.wheel(Gdiplus::PointF(static_cast<float>(at.x), static_cast<float>(at.y)), delta)) Redraw();
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
