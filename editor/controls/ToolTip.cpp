/*
 * Shows a tip after the pointer rests, driven by mouse messages and three timers. SetTip stores
 * the text and tool rectangle and activates the tip; ArmAtCursor starts the waiting timer, and
 * OnTimer measures, places and shows the window when it fires. m_timer holds the waiting or the
 * showing timer's id, or 0, while the watching timer runs beside the showing one without being
 * recorded there. m_active is cleared whenever the tip goes away, and until Activate sets it again
 * pointer moves do nothing.
 */
#include "editor/controls/ToolTip.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "look/DrawingHelpers.h"
#include "look/EditorFonts.h"
#include "look/StyleTable.h"
#include "look/UiStyleIds.h"
#include "look/TextMeasure.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

constexpr unsigned kToolTipTitleFontRole = 34, kBodyFontRole = 35;
constexpr float kFontSize = 11;
// Lines after the first lie this far below the one before.
constexpr float kLineGap = 6;

bool PtInRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// The empty rectangle that OnTimer leaves after the display time is caught by this test, so
// ArmAtCursor starts no new wait.
bool ToolTipIsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

bool CToolTip::CreateWindowFor(CWnd* parent) {
  if (!parent) return false;
  // Set before the early return, so a later call with another parent changes the window that
  // positions refer to while the tip window is kept.
  m_coordinateWnd = parent;
  if (GetSafeHwnd()) return true;
  if (!CWnd::Create(RECT{0, 0, 0, 0}, nullptr, 0, false, true)) return false;
  SetFrameStyle(CFrameStyle{false, false, false, true});
  return true;
}

void CToolTip::SetTip(const CString& text, const RECT& tool) {
  if (!m_owner) return;
  if (!GetSafeHwnd() && !CreateWindowFor(m_owner)) return;
  SetText(text);
  // The rectangle must be in place before Activate, which tests the pointer against it at once.
  m_tool = tool;
  Activate();
}

void CToolTip::SetText(const CString& text) {
  m_lines.clear();
  int position = 0;
  for (;;) {
    const int end = text.Find('\n', position);
    const CString piece = text.Mid(position, end < 0 ? text.GetLength() - position : end - position);
    // Skipping empty pieces makes two lines of "a\n\nb", and none of an empty text.
    if (!piece.IsEmpty()) m_lines.push_back(piece);
    if (end < 0) break;
    position = end + 1;
  }
  if (m_active && GetSafeHwnd()) Invalidate(true);
}

void CToolTip::Activate() {
  // A tip that is already active is not armed again here; a new tool rectangle then counts from
  // the next relayed mouse move.
  if (m_active) return;
  m_active = true;
  ArmAtCursor();
}

void CToolTip::KillRunningTimer() {
  if (m_timer) KillTimer(m_timer);
  // The watching timer is found only through m_timer being kShowing, so m_timer must not be reset
  // before this.
  if (m_timer == kShowing) KillTimer(kWatching);
  m_timer = 0;
}

void CToolTip::Hide() {
  // A tip that is still waiting is active too, so a button press also cancels one that has not
  // shown yet.
  if (!m_active) return;
  KillRunningTimer();
  ShowWindow(false);
  m_active = false;
}

bool CToolTip::IsPointerOverCoordinateWindow() const {
  POINT cursor;
  GetCursorPos(&cursor);
  return m_coordinateWnd && WindowFromPoint(cursor) == m_coordinateWnd->GetSafeHwnd() &&
         !wb::GetWindowBackend().IsForeignWindowAt(cursor);
}

void CToolTip::RelayEvent(const MSG& msg) {
  if (!GetSafeHwnd() && m_owner && !CreateWindowFor(m_owner)) return;
  switch (msg.message) {
    case WM_MOUSEMOVE:
      ArmAtCursor();
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
      Hide();
      break;
    default:
      break;
  }
}

void CToolTip::ArmAtCursor() {
  POINT p;
  GetCursorPos(&p);
  if (m_active && !ToolTipIsEmpty(m_tool) && m_timer != kShowing) {
    POINT client = p;
    if (m_coordinateWnd) m_coordinateWnd->ScreenToClient(&client);
    if (PtInRect(m_tool, client)) {
      m_lastPoint = p;
      // Each move inside the tool sets the waiting timer anew, which is why the pointer has to
      // rest for the whole delay. If no timer can be had, m_timer is 0 and the next move tries
      // again.
      m_timer = SetTimer(kWaiting, static_cast<UINT>(m_initialDelay)) ? kWaiting : 0;
    }
  }
  // m_lastPoint still holds the place where the last wait began, so a move message at that same
  // spot leaves the tip up, while one pixel of travel hides it.
  if (m_active && m_timer == kShowing && (p.x != m_lastPoint.x || p.y != m_lastPoint.y)) {
    KillRunningTimer();
    ShowWindow(false);
    m_active = false;
  }
}

void CToolTip::OnTimer(UINT_PTR id) {
  if (id == kWaiting) {
    // Window timers repeat until they are killed, and this one is meant to fire once.
    KillRunningTimer();
    if (m_active && IsPointerOverCoordinateWindow()) {
      const SIZE size = MeasureTip();
      const RECT screen = wb::GetVirtualScreen();
      // Keeps the tip's right edge on the screen: with the edge at 1920 and a tip 200 wide, a
      // pointer at 1900 gives 1720 instead of 1908.
      const LONG x = std::min(m_lastPoint.x + 8, screen.right - size.cx);
      const LONG y = m_lastPoint.y + 24;
      // SendMessage returns only after the window has handled the notice, so its handler runs
      // while m_timer is 0 and IsShown still answers false.
      if (IsWindow(m_coordinateWnd->GetSafeHwnd()))
        m_coordinateWnd->SendMessage(WM_NOTIFY, kTooltipShowingNotify, reinterpret_cast<LPARAM>(GetSafeHwnd()));
      MoveWindow(x, y, size.cx, size.cy);
      ShowWindow(true);
      Invalidate();
      m_timer = SetTimer(kShowing, static_cast<UINT>(m_displayTime)) ? kShowing : 0;
      // The watch makes sense only beside a showing timer, since KillRunningTimer would not stop
      // it otherwise.
      if (m_timer == kShowing) SetTimer(kWatching, kWatchPeriod);
    }
  } else if (id == kWatching) {
    // The pointer left the window without a move the window heard (onto another window, or a
    // window raised over it under the pointer): the tip goes, as at a move away.
    if (m_active && m_timer == kShowing && !IsPointerOverCoordinateWindow()) {
      KillRunningTimer();
      ShowWindow(false);
      m_active = false;
    }
  } else if (id == kShowing) {
    if (m_active) {
      KillRunningTimer();
      ShowWindow(false);
      m_active = false;
    }
    // The tip does not come back until the owner sets a new tool.
    m_tool = RECT{};
  }
}

SIZE CToolTip::MeasureTip() {
  if (!GetSafeHwnd()) return SIZE{0, 0};
  if (m_lines.empty()) return SIZE{14, 10};
  wb::CMeasuringSurface surface;
  Gdiplus::Graphics* g = surface.GetGraphics();
  const std::unique_ptr<Gdiplus::Font> title(CreateEditorFont(kToolTipTitleFontRole, kFontSize));
  const std::unique_ptr<Gdiplus::Font> body(CreateEditorFont(kBodyFontRole, kFontSize));
  const bool several = m_lines.size() >= 2;
  // Body lines wrap at 200 pixels among several lines (unless the title is wider), else at 1000.
  const float wrap = several ? 200 : 1000;
  float width = 0, height = 0;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const bool isTitle = several && i == 0;
    // A title is measured first, at up to 1000, and its width then widens the body: after a title
    // 260 wide the body lines wrap at 260, not 200.
    const Gdiplus::RectF r =
        MeasureTextInWidth(g, m_lines[i], isTitle ? title.get() : body.get(), isTitle ? 1000 : std::max(wrap, width));
    width = std::max(width, r.Width);
    height += r.Height + (i > 0 ? kLineGap : 0);
  }
  // The extra 14 and 10 are margins of 7 at each side and 5 above and below, matching where
  // OnPaint puts the text; a width of 100.2 gives 101 + 14 = 115.
  return SIZE{static_cast<LONG>(std::ceil(width)) + 14, static_cast<LONG>(std::ceil(height)) + 10};
}

void CToolTip::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g || m_lines.empty()) return;
  CSmoothingOnScope smoothing(g, true);
  RECT client;
  GetClientRect(&client);
  const float w = static_cast<float>(client.right), h = static_cast<float>(client.bottom);
  Gdiplus::SolidBrush back(GetUiStyle(UiStyleIds::ColorTooltipBackground).GetColour());
  g->FillRectangle(&back, Gdiplus::RectF(0, 0, w, h));
  Gdiplus::Pen border(GetUiStyle(UiStyleIds::ColorTooltipBorder).GetColour(), 1);
  // The outline is one pixel smaller than the client area, so that its right and bottom lines fall
  // inside it.
  g->DrawRectangle(&border, Gdiplus::RectF(0, 0, w - 1, h - 1));
  const std::unique_ptr<Gdiplus::Font> title(CreateEditorFont(kToolTipTitleFontRole, kFontSize));
  const std::unique_ptr<Gdiplus::Font> body(CreateEditorFont(kBodyFontRole, kFontSize));
  const bool several = m_lines.size() >= 2;
  Gdiplus::RectF text(7, 5, w - 14, h - 2);
  for (size_t i = 0; i < m_lines.size(); ++i) {
    const bool isTitle = several && i == 0;
    const Gdiplus::Font* font = isTitle ? title.get() : body.get();
    const Gdiplus::ARGB colour =
        GetUiStyle(isTitle ? UiStyleIds::ColorTooltipTitle : UiStyleIds::ColorTooltipText).GetColour();
    DrawTextInRect(g, text, m_lines[i], font, colour, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear, true);
    // Measured at the width it was drawn in, so a wrapped line pushes the next one down by its
    // full height: a line at 5 that is 13 high puts the next at 24.
    const float lineHeight = MeasureTextInWidth(g, m_lines[i], font, text.Width).Height;
    text.Y += lineHeight + kLineGap;
  }
}

void CToolTip::OnDestroy() {
  KillRunningTimer();
  // Without this a later Activate would return early and never arm the tip.
  m_active = false;
}
