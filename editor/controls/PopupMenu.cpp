#include "editor/controls/PopupMenu.h"

#include <algorithm>

#include "look/DrawingHelpers.h"
#include "platform/MessageLoop.h"

namespace {

constexpr int kItemHeight = 20, kMinWidth = 140, kTextLeft = 24, kCharWidth = 7;

bool IsMouseMessage(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN ||
         m == WM_RBUTTONUP || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDOWN || m == WM_MBUTTONUP;
}
bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_CHAR; }

class CPopupMenuWnd : public CWnd {
 public:
  CPopupMenuWnd(const CMenu& menu, POINT open) : m_menu(menu), m_open(open) {}

  int Width() const {
    int width = kMinWidth;
    for (const auto& item : m_menu.GetItems())
      width = std::max(width, kTextLeft + kCharWidth * static_cast<int>(item.second.GetLength()) + 16);
    return width;
  }
  int Height() const { return kItemHeight * static_cast<int>(m_menu.GetItems().size()) + 2; }
  bool IsDone() const { return m_done; }
  UINT GetChoice() const { return m_choice; }

  void Paint() {
    CClientDC dc(this);
    Gdiplus::Graphics* g = dc.GetGraphics();
    if (!g) return;
    const float w = static_cast<float>(Width()), h = static_cast<float>(Height());
    Gdiplus::SolidBrush back(0xFFF6F6F6u), hot(0xFF337ACCu);
    Gdiplus::Pen frame(0xFF787878u, 1);
    g->FillRectangle(&back, Gdiplus::RectF(0, 0, w, h));
    g->DrawRectangle(&frame, Gdiplus::RectF(0, 0, w - 1, h - 1));
    Gdiplus::Font font(u"Arial", 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    const auto& items = m_menu.GetItems();
    for (size_t i = 0; i < items.size(); ++i) {
      const float y = 1 + static_cast<float>(i) * kItemHeight;
      const bool enabled = m_menu.IsItemEnabled(items[i].first), isHot = static_cast<int>(i) == m_hot;
      if (isHot && enabled) g->FillRectangle(&hot, Gdiplus::RectF(1, y, w - 2, kItemHeight));
      const Gdiplus::ARGB colour = !enabled ? 0xFF969696u : isHot ? 0xFFFFFFFFu : 0xFF000000u;
      Gdiplus::SolidBrush mark(colour);
      if (m_menu.IsItemChecked(items[i].first)) g->FillRectangle(&mark, Gdiplus::RectF(8, y + 7, 6, 6));
      DrawTextInRect(g, Gdiplus::RectF(kTextLeft, y, w - kTextLeft, kItemHeight), items[i].second, &font, colour,
                     Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
    }
  }

  // A message of the thread's input, at a screen point for mouse messages.
  void Input(const MSG& msg, POINT screen) {
    const int item = ItemAt(screen);
    switch (msg.message) {
      case WM_MOUSEMOVE:
        SetHot(item);
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
        if (item < 0 && !Inside(screen)) m_done = true;
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        if (screen.x == m_open.x && screen.y == m_open.y) break;
        if (item >= 0) Choose(item);
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (msg.wParam == VK_DOWN || msg.wParam == VK_UP) Step(msg.wParam == VK_DOWN ? 1 : -1);
        if (msg.wParam == VK_RETURN && m_hot >= 0) Choose(m_hot);
        if (msg.wParam == VK_ESCAPE) m_done = true;
        break;
      default:
        break;
    }
  }

 protected:
  void OnPaint() override {
    { CPaintDC validate(this); }
    Paint();
  }

 private:
  bool Inside(POINT screen) const {
    POINT p = screen;
    ScreenToClient(&p);
    return p.x >= 0 && p.y >= 0 && p.x < Width() && p.y < Height();
  }
  int ItemAt(POINT screen) const {
    if (!Inside(screen)) return -1;
    POINT p = screen;
    ScreenToClient(&p);
    const int i = (p.y - 1) / kItemHeight;
    return i >= 0 && i < static_cast<int>(m_menu.GetItems().size()) ? i : -1;
  }
  void SetHot(int item) {
    if (item == m_hot) return;
    m_hot = item;
    Paint();
  }
  // The next enabled item in the direction, wrapping; none when no item is enabled.
  void Step(int direction) {
    const int n = static_cast<int>(m_menu.GetItems().size());
    int i = m_hot;
    for (int k = 0; k < n; ++k) {
      i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
      if (m_menu.IsItemEnabled(m_menu.GetItems()[static_cast<size_t>(i)].first)) return SetHot(i);
    }
  }
  void Choose(int item) {
    const UINT id = m_menu.GetItems()[static_cast<size_t>(item)].first;
    if (!m_menu.IsItemEnabled(id)) return;
    m_choice = id;
    m_done = true;
  }

  const CMenu& m_menu;
  POINT m_open;
  int m_hot = -1;
  bool m_done = false;
  UINT m_choice = 0;
};

}  // namespace

UINT TrackPopupMenu(const CMenu& menu, POINT screen, CWnd* owner, const std::function<bool()>& stop) {
  (void)owner;
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  if (menu.GetItems().empty() || !loop) return 0;
  CPopupMenuWnd popup(menu, screen);
  const RECT rect{screen.x, screen.y, screen.x + popup.Width(), screen.y + popup.Height()};
  if (!popup.Create(rect, nullptr, 0, false, true, std::string())) return 0;
  popup.SetFrameStyle(CFrameStyle{false, false, false});
  popup.ShowWindow(true);
  popup.Paint();
  while (!popup.IsDone()) {
    if (stop && stop()) break;
    MSG msg;
    if (!loop->PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!loop->WaitForMessages()) break;
      continue;
    }
    if (IsMouseMessage(msg.message) || IsKeyMessage(msg.message)) {
      // Input goes to the menu: the key state follows it as it would on a window of ours.
      POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      if (CWnd* target = FromHandle(msg.hwnd); target && IsMouseMessage(msg.message)) target->ClientToScreen(&at);
      if (IsKeyMessage(msg.message)) {
        MSG copy = msg;
        copy.hwnd = popup.GetSafeHwnd();
        copy.message = msg.message == WM_CHAR ? WM_NULL : msg.message;
        loop->DispatchMessage(copy);
      }
      popup.Input(msg, at);
      continue;
    }
    loop->DispatchMessage(msg);
  }
  const UINT choice = popup.IsDone() ? popup.GetChoice() : 0;
  popup.DestroyWindow();
  return choice;
}

namespace {
// The end condition that UsePopupMenus gives, which the dialogs' modal loop keeps as well.
std::function<bool()> g_modalStop;
}  // namespace

bool RunModalLoop(const std::function<bool()>& done, const std::function<bool(const MSG&)>& filter) {
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  if (!loop) return false;
  while (!done()) {
    if (g_modalStop && g_modalStop()) return false;
    MSG msg;
    if (!loop->PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!loop->WaitForMessages()) return false;
      continue;
    }
    if (filter && filter(msg)) continue;
    loop->DispatchMessage(msg);
  }
  return true;
}

void UsePopupMenus(std::function<bool()> stop) {
  g_modalStop = stop;
  CMenu::SetTracker([stop = std::move(stop)](const CMenu& menu, POINT screen, CWnd* owner) {
    return TrackPopupMenu(menu, screen, owner, stop);
  });
}
