// The tooltip of a window: the owner creates it with its window, shows it every message it
// handles (RelayEvent) and destroys it with its window. A shown tip hides at the next button
// press, key or when the pointer leaves the owner.
// LATER(tooltip): the tip's own window with its text and delays.
#pragma once

#include "platform/CString.h"
#include "platform/Window.h"

class CToolTip {
 public:
  explicit CToolTip(CWnd* owner) : m_owner(owner) {}
  bool Create() {
    m_created = m_owner && m_owner->GetSafeHwnd();
    return m_created;
  }
  void DestroyWindow() {
    m_created = false;
    m_shown = false;
  }
  bool IsCreated() const { return m_created; }
  // Shows a text at a client point of the owner until the next relayed button, key or leave.
  void Show(const CString& text, POINT at) {
    if (!m_created) return;
    m_text = text;
    m_at = at;
    m_shown = true;
  }
  void Hide() { m_shown = false; }
  bool IsShown() const { return m_shown; }
  const CString& GetText() const { return m_text; }
  void RelayEvent(const MSG& msg) {
    if (!m_created) return;
    switch (msg.message) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_MOUSELEAVE:
      case WM_MOUSEWHEEL:
        m_shown = false;
        break;
      default:
        break;
    }
  }

 private:
  CWnd* m_owner;
  bool m_created = false, m_shown = false;
  CString m_text;
  POINT m_at;
};
