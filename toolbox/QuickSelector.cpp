/*
 * Runs a small modal pop-up in which one of several toolbox rows is chosen by key, by mouse or by
 * waiting. The constructor builds and lays out its own copies of the rows, Show places and creates
 * the window, and WindowProc and the timer then work through SelectItem, InsertItem and Close. The
 * copies' checked flag is the selection, m_ticks the countdown and m_scroll the offset of the
 * list. Closing ends in OnDestroy, which gives the owner its input back before it reports that the
 * window has gone.
 */
#include "toolbox/QuickSelector.h"

#include <algorithm>
#include <cmath>

#include "look/StyleTable.h"
#include "platform/gdiplus/Gdiplus.h"
#include "toolbox/ToolboxItem.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr UINT_PTR kCountdownTimer = 1;
constexpr UINT kTickMs = 40;
constexpr int kTicksToInsert = 50;
constexpr float kWidth = 150, kMaxHeight = 300;


}  // namespace

CQuickSelectorWnd::CQuickSelectorWnd(const std::vector<CGOToolboxItem*>& candidates, const CShortcutKey& stroke,
                                     ISchematicInsertTarget* owner, std::function<void()> closed)
    : m_stroke(stroke), m_owner(owner), m_closed(std::move(closed)) {
  // Layout needs a Graphics to measure with and no window exists yet, so a one-pixel bitmap lends
  // one.
  Gdiplus::Bitmap measuringBitmap(1, 1);
  std::unique_ptr<Gdiplus::Graphics> measuring(Gdiplus::Graphics::FromImage(&measuringBitmap));
  float y = 0;
  for (CGOToolboxItem* candidate : candidates) {
    std::unique_ptr<CGOToolboxItem> copy;
    // A candidate with neither entry nor prototype gets no copy, so m_copies can be shorter than
    // the candidates, or empty.
    if (candidate->GetEntry())
      copy = std::make_unique<CGOToolboxItem>(nullptr, candidate->GetEntry(), true);
    else if (candidate->GetPrototype())
      copy = std::make_unique<CGOToolboxItem>(nullptr, candidate->GetPrototype(), true);
    else
      continue;
    copy->SetCompact(true);
    copy->Layout(measuring.get(), PointF(0, y), kWidth, 8);
    y += copy->GetRect().Height;
    m_copies.push_back(std::move(copy));
  }
  m_height = std::round(y);
  // The qualified call runs CGOButton's own SetChecked and bypasses any override in
  // CGOToolboxItem. One copy stays checked from here on; SelectNext and the countdown do nothing
  // without one.
  if (!m_copies.empty()) m_copies.front()->CGOButton::SetChecked(true);
}

CQuickSelectorWnd::~CQuickSelectorWnd() {
  if (GetSafeHwnd()) DestroyWindow();
}

bool CQuickSelectorWnd::Show(POINT screen) {
  if (m_copies.empty()) return false;
  const int width = static_cast<int>(kWidth) + 2;
  // The 2 extra pixels are the one-pixel border that Draw leaves on each side. Rows beyond 300
  // pixels are reached by scrolling.
  const int height = static_cast<int>(std::min(m_height, kMaxHeight)) + 2;
  // Kept inside the screen: moved left and up as far as needed.
  const RECT area = wb::GetWorkArea(m_owner ? m_owner->GetWnd()->GetSafeHwnd() : nullptr);
  int x = screen.x, y = screen.y;
  // An empty work area moves nothing. With an area from 0 to 1920, x = 1900 and a width of 152,
  // the right edge would be 2052, so x becomes 1768. The max keeps the left edge in view when the
  // pop-up is wider than the area.
  if (area.right > area.left && x + width > area.right) x = std::max<int>(area.left, area.right - width);
  if (area.bottom > area.top && y + height > area.bottom) y = std::max<int>(area.top, area.bottom - height);
  // A pop-up that no window manager frames or places: made hidden, shown once it is one.
  if (!Create(RECT{x, y, x + width, y + height}, nullptr, 0, false, true, "Quick Selector")) return false;
  SetFrameStyle(CFrameStyle{false, false, false, true});
  ShowWindow(true);
  // Modal: the owner hears no input while the pop-up shows.
  if (m_owner && m_owner->GetWnd()->GetSafeHwnd()) m_ownerDisabled = !m_owner->GetWnd()->EnableWindow(false);
  SetFocus();
  return true;
}

int CQuickSelectorWnd::OnCreate() {
  SetTimer(kCountdownTimer, kTickMs);
  return 0;
}

void CQuickSelectorWnd::OnDestroy() {
  KillTimer(kCountdownTimer);
  // The owner is enabled before it gets the focus, since a disabled window cannot take it. The
  // flag keeps an owner that was disabled before Show from being enabled here.
  if (m_ownerDisabled && m_owner && m_owner->GetWnd()->GetSafeHwnd()) m_owner->GetWnd()->EnableWindow(true);
  m_ownerDisabled = false;
  if (m_owner && m_owner->GetWnd()->GetSafeHwnd()) m_owner->GetWnd()->SetFocus();
  if (m_closed) {
    // Moved out before the call, so the handler runs at most once and m_closed is already empty
    // while it runs.
    auto closed = std::move(m_closed);
    m_closed = nullptr;
    closed();
  }
}

void CQuickSelectorWnd::OnTimer(UINT_PTR id) {
  if (id == kCountdownTimer) OnTick();
}

CGOToolboxItem* CQuickSelectorWnd::GetChecked() const {
  for (const auto& copy : m_copies)
    if (copy->IsChecked()) return copy.get();
  return nullptr;
}

// Moves the check mark, restarts the countdown and scrolls just far enough to show the copy. Null
// or the copy already checked changes nothing, so the countdown then runs on.
void CQuickSelectorWnd::SelectItem(CGOToolboxItem* copy) {
  if (!copy || copy->IsChecked()) return;
  if (CGOToolboxItem* checked = GetChecked()) checked->CGOButton::SetChecked(false);
  copy->CGOButton::SetChecked(true);
  m_ticks = 0;
  RECT client{0, 0, 0, 0};
  if (GetSafeHwnd()) GetClientRect(&client);
  const float clientHeight = client.bottom > 0 ? static_cast<float>(client.bottom) : std::min(m_height, kMaxHeight);
  // A copy above the view is scrolled to its top, one below it to its bottom: with Y = 280, a
  // height of 40 and a client height of 300, m_scroll becomes 280 + (40 - 300) = 20.
  const RectF r = copy->GetRect();
  if (r.Y < m_scroll)
    m_scroll = r.Y;
  else if (r.Y + r.Height > m_scroll + clientHeight)
    m_scroll = r.Y + std::min(r.Height - clientHeight, 0.0f);  // its bottom at the bottom (its top when taller)
  if (GetSafeHwnd()) Invalidate();
}

void CQuickSelectorWnd::SelectNext(bool forward, bool wrap) {
  const auto at = std::find_if(m_copies.begin(), m_copies.end(), [](const auto& c) { return c->IsChecked(); });
  if (at == m_copies.end()) return;
  const size_t i = static_cast<size_t>(at - m_copies.begin());
  // Without wrap the ends give back i itself, which SelectItem then ignores.
  size_t next = i;
  if (forward)
    next = i + 1 < m_copies.size() ? i + 1 : (wrap ? 0 : i);
  else
    next = i > 0 ? i - 1 : (wrap ? m_copies.size() - 1 : i);
  SelectItem(m_copies[next].get());
}

void CQuickSelectorWnd::InsertItem(CGOToolboxItem* copy) {
  if (copy && m_owner) m_owner->InsertToolboxItem(copy->GetKey());
  Close();
}

void CQuickSelectorWnd::Close() {
  if (GetSafeHwnd()) DestroyWindow();
}

// At 40 ms a tick, the fiftieth comes after about two seconds. Earlier ticks only repaint the bar;
// the last inserts, which closes the window and so stops the timer.
void CQuickSelectorWnd::OnTick() {
  ++m_ticks;
  if (m_ticks < kTicksToInsert) {
    if (GetSafeHwnd()) Invalidate();
    return;
  }
  if (CGOToolboxItem* checked = GetChecked()) InsertItem(checked);
}

CGOToolboxItem* CQuickSelectorWnd::CopyAt(POINT client) const {
  // The copies' rectangles are in list coordinates, so the scroll offset is added to the client
  // point.
  const PointF at(static_cast<float>(client.x), static_cast<float>(client.y) + m_scroll);
  for (const auto& copy : m_copies) {
    const RectF r = copy->GetRect();
    if (at.X >= r.X && at.X < r.X + r.Width && at.Y >= r.Y && at.Y < r.Y + r.Height) return copy.get();
  }
  return nullptr;
}

LRESULT CQuickSelectorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Bit 30 is set when the key was already down, so the stroke that opened the pop-up does not
      // step the selection while it is still held.
      if (lParam & (LPARAM{1} << 30)) return 0;  // held keys repeat nothing
      const CShortcutKey stroke{static_cast<int>(wParam), (GetKeyState(VK_SHIFT) & 0x8000) != 0,
                                (GetKeyState(VK_CONTROL) & 0x8000) != 0, (GetKeyState(VK_MENU) & 0x8000) != 0};
      // Compared first, so a stroke that is itself Tab, Return or Space steps the selection
      // instead of inserting.
      if (stroke == m_stroke) {
        SelectNext(true, true);
      } else if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_SPACE) {
        if (CGOToolboxItem* checked = GetChecked()) InsertItem(checked);
      } else if (wParam == VK_UP || wParam == VK_DOWN) {
        SelectNext(wParam == VK_DOWN, true);
      } else if (wParam == VK_ESCAPE) {
        Close();
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      SelectItem(CopyAt(at));
      return 0;
    case WM_LBUTTONUP: {
      CGOToolboxItem* copy = CopyAt(at);
      // The press has already selected its row, so dragging to another row and releasing there
      // inserts nothing.
      if (copy && copy->IsChecked()) InsertItem(copy);
      return 0;
    }
    case WM_MOUSEMOVE: {
      CGOToolboxItem* copy = CopyAt(at);
      if (copy && copy->IsHover()) return 0;
      for (const auto& c : m_copies)
        if (c->IsHover()) {
          c->SetHover(false);
          break;
        }
      if (copy) copy->SetHover(true);
      Invalidate();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The high word is signed: 0xFF88 becomes -120, a turn towards the user, which selects the
      // next copy.
      const int delta = static_cast<short>(static_cast<unsigned>(wParam >> 16) & 0xFFFF);
      SelectNext(delta < 0, false);
      return 0;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

void CQuickSelectorWnd::OnPaint() {
  CPaintDC dc(this);
  if (dc.GetGraphics()) Draw(dc.GetGraphics());
}

void CQuickSelectorWnd::Draw(Gdiplus::Graphics* g) {
  RECT client;
  GetClientRect(&client);
  const float w = static_cast<float>(client.right), h = static_cast<float>(client.bottom);
  g->Clear(UiColour(UiStyleIds::ColorQuickSelectorBorder));
  Gdiplus::SolidBrush background(UiColour(UiStyleIds::ColorQuickSelectorBackground));
  g->FillRectangle(&background, RectF(1, 1, w - 2, h - 2));
  for (const auto& copy : m_copies) copy->Draw(g, 1, PointF(1, 1 - m_scroll));
  // The countdown bar.
  Gdiplus::SolidBrush bar(UiColour(UiStyleIds::ColorQuickSelectorProgress));
  const float barHeight = std::min(h, GetUiStyle(UiStyleIds::FloatQuickSelectorProgress).GetNumber());
  // Drawn last so that it lies over the rows; 25 of the 50 ticks fill half the width.
  g->FillRectangle(&bar, RectF(0, 0, w * static_cast<float>(m_ticks) / kTicksToInsert, barHeight));
}
