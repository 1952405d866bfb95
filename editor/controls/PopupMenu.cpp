#include "editor/controls/PopupMenu.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "look/DrawingHelpers.h"
#include "platform/MessageLoop.h"

namespace {

constexpr int kItemHeight = 20, kMinWidth = 140, kTextLeft = 24, kCharWidth = 7;
// The room between a column's longest name and its shortcuts.
constexpr int kShortcutGap = 16;

// An entry's name and its shortcut, the text after a tab (empty without one).
std::pair<CString, CString> NameAndShortcut(const CString& text) {
  const int tab = text.Find('\t');
  return tab < 0 ? std::pair{text, CString()} : std::pair{text.Left(tab), text.Mid(tab + 1)};
}

bool PopupMenuIsMouseMessage(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN ||
         m == WM_RBUTTONUP || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDOWN || m == WM_MBUTTONUP;
}
bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_CHAR; }

class CPopupMenuWnd : public CWnd {
 public:
  CPopupMenuWnd(const CMenu& menu, POINT open) : m_menu(menu), m_open(open) { Layout(); }

  int Width() const { return m_columnX.back(); }
  int Height() const { return kItemHeight * m_rows + 2; }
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
    // A line between columns.
    for (size_t c = 1; c + 1 < m_columnX.size(); ++c) {
      const float x = static_cast<float>(m_columnX[c]);
      g->DrawLine(&frame, x, 2.0f, x, h - 3);
    }
    Gdiplus::Font font(u"Arial", 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    const auto& items = m_menu.GetItems();
    for (size_t i = 0; i < items.size(); ++i) {
      const Gdiplus::RectF r = ItemRect(i);
      const bool enabled = m_menu.IsItemEnabled(items[i].first), isHot = static_cast<int>(i) == m_hot;
      if (isHot && enabled) g->FillRectangle(&hot, r);
      const Gdiplus::ARGB colour = !enabled ? 0xFF969696u : isHot ? 0xFFFFFFFFu : 0xFF000000u;
      Gdiplus::SolidBrush mark(colour);
      if (m_menu.IsItemChecked(items[i].first)) g->FillRectangle(&mark, Gdiplus::RectF(r.X + 7, r.Y + 7, 6, 6));
      // The name, and the shortcut in its column's own column of shortcuts.
      const auto [name, shortcut] = NameAndShortcut(items[i].second);
      DrawTextInRect(g, Gdiplus::RectF(r.X - 1 + kTextLeft, r.Y, r.Width + 2 - kTextLeft, kItemHeight), name, &font,
                     colour, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
      if (!shortcut.IsEmpty()) {
        const float x = static_cast<float>(m_columnX[m_column[i]] + m_shortcutX[m_column[i]]);
        DrawTextInRect(g, Gdiplus::RectF(x, r.Y, r.X + r.Width - x, kItemHeight), shortcut, &font, colour,
                       Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter, false);
      }
      if (m_menu.GetSubMenu(i)) {
        // A submenu's arrow at the right end.
        const float right = r.X + r.Width + 1;
        const Gdiplus::PointF arrow[3] = {Gdiplus::PointF(right - 12, r.Y + 6), Gdiplus::PointF(right - 7, r.Y + 10),
                                          Gdiplus::PointF(right - 12, r.Y + 14)};
        g->FillPolygon(&mark, arrow, 3);
      }
    }
  }

  // A message of the thread's input, at a screen point for mouse messages.
  void Input(const MSG& msg, POINT screen) {
    const int item = ItemAt(screen);
    switch (msg.message) {
      case WM_MOUSEMOVE:
        SetHot(item);
        if (item >= 0 && m_menu.GetSubMenu(static_cast<size_t>(item))) m_openSub = item;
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
        if ((msg.wParam == VK_RETURN || msg.wParam == VK_RIGHT) && m_hot >= 0) Choose(m_hot);
        // Escape closes this menu; Left closes a submenu only.
        if (msg.wParam == VK_ESCAPE || (msg.wParam == VK_LEFT && m_isSubMenu)) m_done = true;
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
    for (size_t i = 0; i < m_column.size(); ++i) {
      const int top = 1 + m_row[i] * kItemHeight;
      if (p.x >= m_columnX[m_column[i]] && p.x < m_columnX[m_column[i] + 1] && p.y >= top && p.y < top + kItemHeight)
        return static_cast<int>(i);
    }
    return -1;
  }
  // Each entry's column and row: a new column at each entry that starts one. A column is as wide
  // as its longest text needs, at least kMinWidth; its shortcuts line up left-aligned after its
  // longest name.
  void Layout() {
    const auto& items = m_menu.GetItems();
    m_columnX.assign(1, 0);
    int names = 0, shortcuts = 0, row = 0;
    const auto endColumn = [&] {
      m_shortcutX.push_back(kTextLeft + kCharWidth * names + kShortcutGap);
      const int width = shortcuts ? m_shortcutX.back() + kCharWidth * shortcuts + 16 : kTextLeft + kCharWidth * names + 16;
      m_columnX.push_back(m_columnX.back() + std::max(kMinWidth, width));
      names = shortcuts = row = 0;
    };
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0 && m_menu.StartsColumn(i)) endColumn();
      m_column.push_back(m_columnX.size() - 1);
      m_row.push_back(row++);
      m_rows = std::max(m_rows, row);
      const auto [name, shortcut] = NameAndShortcut(items[i].second);
      names = std::max(names, name.GetLength());
      shortcuts = std::max(shortcuts, shortcut.GetLength());
    }
    endColumn();
  }
  // The entry's row within the frame (client pixels).
  Gdiplus::RectF ItemRect(size_t i) const {
    const int left = m_columnX[m_column[i]], right = m_columnX[m_column[i] + 1];
    return Gdiplus::RectF(static_cast<float>(left + 1), static_cast<float>(1 + m_row[i] * kItemHeight),
                          static_cast<float>(right - left - 2), kItemHeight);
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
    if (m_menu.GetSubMenu(static_cast<size_t>(item))) {
      m_openSub = item;
      return;
    }
    const UINT id = m_menu.GetItems()[static_cast<size_t>(item)].first;
    if (!m_menu.IsItemEnabled(id) || id == 0) return;
    m_choice = id;
    m_done = true;
  }

 public:
  // The submenu entry the user opened (-1: none), taken once.
  int TakeOpenedSubMenu() { return std::exchange(m_openSub, -1); }
  // The screen point where a submenu of the entry opens: beside this menu, level with the entry.
  POINT SubMenuPoint(int item) const {
    const size_t i = static_cast<size_t>(item);
    POINT p{m_columnX[m_column[i] + 1] - 2, 1 + m_row[i] * kItemHeight};
    ClientToScreen(&p);
    return p;
  }
  bool Contains(POINT screen) const { return Inside(screen); }
  LONG ScreenLeft() const {
    POINT p{0, 0};
    ClientToScreen(&p);
    return p.x;
  }
  int GetHot() const { return m_hot; }
  void MarkSubMenu() { m_isSubMenu = true; }
  // Highlights the first enabled entry (a submenu opened by a key).
  void HighlightFirst() { Step(1); }

 private:
  const CMenu& m_menu;
  POINT m_open;
  std::vector<size_t> m_column;  // by entry
  std::vector<int> m_row;        // by entry
  std::vector<int> m_columnX;    // each column's left edge, then the right edge of the last
  std::vector<int> m_shortcutX;  // by column: where its shortcuts start, from its left edge
  int m_rows = 0;
  int m_hot = -1, m_openSub = -1;
  bool m_done = false, m_isSubMenu = false;
  UINT m_choice = 0;
};

// Where a menu of the size opens at a screen point, as desktop menus open: right of and below
// the point, or, where the work area ends first, left of `flipRight` (the point itself, or the
// left edge of the menu a submenu opens from) and above the point (a submenu rises until it
// fits); never beyond the work area's left and top edges.
POINT MenuPlace(POINT screen, LONG flipRight, bool submenu, int width, int height, const RECT& work) {
  POINT at = screen;
  if (at.x + width > work.right) at.x = flipRight - width;
  if (at.y + height > work.bottom) at.y = submenu ? work.bottom - height : screen.y - height;
  at.x = std::max(at.x, work.left);
  at.y = std::max(at.y, work.top);
  return at;
}

// A menu window at a screen point (a submenu's flips to the left of `flipRight`), shown: a
// pop-up that no window manager frames or places; null when it cannot be made.
std::unique_ptr<CPopupMenuWnd> ShowMenuWindow(const CMenu& menu, POINT screen, POINT open, LONG flipRight,
                                              bool submenu) {
  auto popup = std::make_unique<CPopupMenuWnd>(menu, open);
  const POINT at = MenuPlace(screen, flipRight, submenu, popup->Width(), popup->Height(), wb::GetWorkArea(nullptr));
  const RECT rect{at.x, at.y, at.x + popup->Width(), at.y + popup->Height()};
  if (!popup->Create(rect, nullptr, 0, false, true, std::string())) return nullptr;
  popup->SetFrameStyle(CFrameStyle{false, false, false, true});
  popup->ShowWindow(true);
  popup->Paint();
  return popup;
}

}  // namespace

UINT TrackPopupMenu(const CMenu& menu, POINT screen, CWnd* owner, const std::function<bool()>& stop) {
  (void)owner;
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  if (menu.GetItems().empty() || !loop) return 0;
  // The open menus: the menu itself, then each submenu opened from the one before (at the entry
  // `openedAt` of the one before).
  std::vector<std::unique_ptr<CPopupMenuWnd>> chain;
  std::vector<const CMenu*> menus{&menu};
  std::vector<int> openedAt;
  if (auto first = ShowMenuWindow(menu, screen, screen, screen.x, false))
    chain.push_back(std::move(first));
  else
    return 0;
  // The keys go to the menus even where the focus is another program's window (a host's, around
  // the plug-in's view).
  chain.front()->GrabKeyboard(true);
  const auto closeBeyond = [&](size_t level) {
    while (chain.size() > level + 1) {
      chain.back()->DestroyWindow();
      chain.pop_back();
      menus.pop_back();
      openedAt.pop_back();
    }
  };
  UINT choice = 0;
  bool finished = false;
  MSG repost{};  // the right press outside the menus that closed them
  // What the input did to the menu at a level: a command chosen ends the tracking, a closed
  // submenu goes, a submenu entry chosen (or pointed at) opens its submenu beside it.
  const auto settle = [&](size_t level, bool byKey) {
    CPopupMenuWnd& at = *chain[level];
    if (at.IsDone()) {
      if (at.GetChoice() || level == 0) {
        choice = at.GetChoice();
        finished = true;
      } else {
        closeBeyond(level - 1);
      }
      return;
    }
    // The pointer on another entry of a menu closes the submenus beyond it.
    if (level + 1 < chain.size() && at.GetHot() >= 0 && at.GetHot() != openedAt[level]) closeBeyond(level);
    const int opened = at.TakeOpenedSubMenu();
    if (opened < 0 || (level + 1 < chain.size() && openedAt[level] == opened)) return;
    closeBeyond(level);
    const CMenu* sub = menus[level]->GetSubMenu(static_cast<size_t>(opened));
    if (!sub || sub->GetItems().empty()) return;
    if (auto next = ShowMenuWindow(*sub, at.SubMenuPoint(opened), POINT{-1, -1}, at.ScreenLeft() + 2, true)) {
      next->MarkSubMenu();
      if (byKey) next->HighlightFirst();
      chain.push_back(std::move(next));
      menus.push_back(sub);
      openedAt.push_back(opened);
    }
  };
  while (!finished) {
    if (stop && stop()) break;
    MSG msg;
    if (!loop->PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!loop->WaitForMessages()) break;
      continue;
    }
    if (!PopupMenuIsMouseMessage(msg.message) && !IsKeyMessage(msg.message)) {
      loop->DispatchMessage(msg);
      continue;
    }
    // Input goes to the menus: the key state follows it as it would on a window of ours.
    POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    if (CWnd* target = FromHandle(msg.hwnd); target && PopupMenuIsMouseMessage(msg.message)) target->ClientToScreen(&at);
    size_t level = chain.size() - 1;
    if (IsKeyMessage(msg.message)) {
      MSG copy = msg;
      copy.hwnd = chain.back()->GetSafeHwnd();
      copy.message = msg.message == WM_CHAR ? WM_NULL : msg.message;
      loop->DispatchMessage(copy);
    } else {
      // The pointer belongs to the innermost menu under it; a press outside them all closes them.
      bool over = false;
      for (size_t k = chain.size(); k-- > 0 && !over;)
        if (chain[k]->Contains(at)) level = k, over = true;
      if (!over && msg.message != WM_MOUSEMOVE && msg.message != WM_LBUTTONUP && msg.message != WM_RBUTTONUP) {
        // A right press there goes on to the window under it as well, which opens its own menu
        // at once: the first right-click after a menu closes opens a menu.
        if (msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONDBLCLK) repost = msg;
        break;
      }
      if (!over) level = chain.size() - 1;
    }
    chain[level]->Input(msg, at);
    settle(level, IsKeyMessage(msg.message));
  }
  chain.front()->GrabKeyboard(false);
  for (auto& popup : chain) popup->DestroyWindow();
  if (repost.message) loop->PostMessage(repost);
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
