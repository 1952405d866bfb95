#include "editor/controls/EditAutoClose.h"

#include <algorithm>
#include <string>

#include "look/DrawingHelpers.h"
#include "platform/gdiplus/Gdiplus.h"

CEditAutoClose::~CEditAutoClose() {
  // The window goes without telling the owner: the owner is being destroyed or closed it itself.
  m_closing = true;
  DestroyWindow();
}

bool CEditAutoClose::Open(CWnd* parent, const RECT& rect, const CString& text, Gdiplus::ARGB back, Gdiplus::ARGB fore) {
  if (IsOpen() || !parent) return false;
  m_initial = m_text = text;
  m_back = back;
  m_fore = fore;
  m_allSelected = true;
  m_closing = false;
  if (!Create(rect, parent, 0, true)) return false;
  SetFocus();
  return true;
}

void CEditAutoClose::Finish(bool tabbed, bool cancel) {
  if (m_closing || !IsOpen()) return;
  m_closing = true;
  if (cancel) m_text = m_initial;
  const CString initial = m_initial, final = m_text;
  DestroyWindow();
  if (m_owner) m_owner->OnEditFinished(initial, final, tabbed, false);
}

void CEditAutoClose::Changed() {
  Invalidate();
  if (m_owner) m_owner->OnEditChanged(m_text);
}

LRESULT CEditAutoClose::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        Finish(false, false);
      } else if (wParam == VK_TAB) {
        Finish(true, false);
      } else if (wParam == VK_ESCAPE) {
        Finish(false, true);
      } else if (wParam == VK_BACK) {
        std::string text = m_text.str();
        if (m_allSelected)
          text.clear();
        else if (!text.empty())
          text.pop_back();
        m_allSelected = false;
        m_text = CString(text);
        Changed();
      }
      return 0;
    case WM_CHAR:
      if (wParam >= 0x20 && wParam != 127) {
        std::string text = m_allSelected ? std::string() : m_text.str();
        text.push_back(static_cast<char>(wParam));
        m_allSelected = false;
        m_text = CString(text);
        Changed();
      }
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CEditAutoClose::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g) return;
  RECT client;
  GetClientRect(&client);
  const Gdiplus::RectF area(0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom));
  Gdiplus::SolidBrush back(m_back);
  g->FillRectangle(&back, area);
  // A font of the client height, as the edit's own; the selected text shows inverted.
  Gdiplus::Font font(u"Arial", std::max(1.0f, area.Height * 0.75f), Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  if (m_allSelected && !m_text.IsEmpty()) {
    Gdiplus::SolidBrush selection(m_fore);
    g->FillRectangle(&selection, area);
    DrawTextInRect(g, area, m_text, &font, m_back, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
  } else {
    DrawTextInRect(g, area, m_text, &font, m_fore, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
  }
}

void CEditAutoClose::OnKillFocus() { Finish(false, false); }
