/*
 * Paints padded control windows from cached bitmaps, runs the life of the one open pop-up and
 * passes hint texts to the main window. Painting flows from OnPaint or RedrawNow into DrawItems,
 * which refreshes the content layer, then the composite layer, and copies the result to the
 * window. Pointer positions lose the padding offset once: in CPaddedWnd::WindowProc, or in
 * CGraphicsControlWnd::WindowProc for the messages that one handles itself. The open pop-up, its
 * press hook and the waiting hint records are shared by the whole file.
 */
#include "editor/controls/GraphicsControlWnd.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "editor/controls/GOButton.h"
#include "look/GraphicsObj.h"
#include "platform/MessageLoop.h"
#include "platform/gdiplus/Gdiplus.h"

using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

CPaddedWnd* g_openPopup = nullptr;

// The posted hint records waiting for the main window, by number.
std::deque<std::pair<LPARAM, CHintNotify>> g_hints;
// Numbers rise by one per record, so the number of a dropped record is not handed out again and a
// late message carrying it finds nothing.
LPARAM g_nextHint = 1;
constexpr size_t kWaitingHints = 64;

// Drops the oldest record before adding when the queue is full: with 1 to 64 waiting, storing 65
// removes 1.
LPARAM KeepHintNotify(CHintNotify record) {
  if (g_hints.size() >= kWaitingHints) g_hints.pop_front();
  g_hints.emplace_back(g_nextHint, std::move(record));
  return g_nextHint++;
}

bool IsEmpty(const CIntRect& r) { return r.width <= 0 || r.height <= 0; }

// The wheel stays out because its position is in screen pixels, so shifting it by the padding
// alone would be wrong.
bool IsMouseMessage(UINT message) {
  return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP && message != WM_MOUSEWHEEL;
}

}  // namespace

// Moves the record out and removes it, so a number can be taken once; on false the caller's record
// is untouched.
bool TakeHintNotify(LPARAM number, CHintNotify& record) {
  for (auto it = g_hints.begin(); it != g_hints.end(); ++it) {
    if (it->first != number) continue;
    record = std::move(it->second);
    g_hints.erase(it);
    return true;
  }
  return false;
}

// ============================================================================================
// CPaddedWnd
// ============================================================================================

std::array<Gdiplus::ARGB, 4> CPaddedWnd::GetPaddingColors() const {
  return {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
}

CPaddedWnd* CPaddedWnd::GetOpenPopup() { return g_openPopup; }

bool CPaddedWnd::CreateChild(CWnd* parent, bool visible, UINT id) {
  (void)id;
  // The window starts with an empty rectangle, so the caller has to place it. m_popup stays false,
  // which keeps the closing and self-deleting rules away from a child.
  if (!Create(RECT{0, 0, 0, 0}, parent, 0, visible)) return false;
  m_owner = parent;
  return true;
}

bool CPaddedWnd::ShowPopup(CWnd* parent, RECT rect) {
  const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Only the right and bottom edges are held on the screen.
  const RECT screen = wb::GetVirtualScreen();
  // With a screen ending at 1920, a pop-up 200 wide asked for at 1800 starts at 1720.
  rect.left = std::min(rect.left, screen.right - width);
  rect.top = std::min(rect.top, screen.bottom - height);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  if (!Create(rect, nullptr, 0, false, true)) return false;
  SetFrameStyle(CFrameStyle{false, false, false, true});
  m_owner = parent;
  if (parent) parent->EnableWindow(false);
  m_popup = true;
  // The earlier pop-up goes while g_openPopup still names it, so its OnDestroy clears the pointer
  // and removes the hook. Only then are both set for this window; the other order would leave the
  // old hook behind.
  if (g_openPopup && g_openPopup != this) g_openPopup->DestroyWindow();
  g_openPopup = this;
  wb::AddPreDispatchHook(&CPaddedWnd::WatchPresses);
  ShowWindow(true);
  Invalidate();
  SetFocus();
  return true;
}

void CPaddedWnd::WatchPresses(const MSG& msg) {
  if (!wb::IsButtonPress(msg.message)) return;
  // A press in another window of ours closes the pop-up, as its focus loss would.
  if (g_openPopup && msg.hwnd != g_openPopup->GetSafeHwnd()) g_openPopup->DestroyWindow();
}

// Padding wider than the client area gives an extent of 0: a client width of 10 with 6 on both
// sides would otherwise come out as -2.
RECT CPaddedWnd::GetInnerRect() const {
  RECT client;
  GetClientRect(&client);
  const auto [l, r, t, b] = GetPadding();
  return RECT{0, 0, std::max<LONG>(0, client.right - l - r), std::max<LONG>(0, client.bottom - t - b)};
}

void CPaddedWnd::ScreenToInner(POINT* point) const {
  ScreenToClient(point);
  const auto padding = GetPadding();
  point->x -= padding[0];
  point->y -= padding[2];
}

void CPaddedWnd::PaintPaddingStrip(Gdiplus::Graphics* g, const RECT& r, int side) {
  Gdiplus::SolidBrush brush(GetPaddingColors()[static_cast<size_t>(side)]);
  g->FillRectangle(&brush, RectF(static_cast<float>(r.left), static_cast<float>(r.top),
                                 static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)));
}

void CPaddedWnd::PaintPadding(Gdiplus::Graphics* g) {
  RECT client;
  GetClientRect(&client);
  const LONG w = client.right, h = client.bottom;
  const auto [l, r, t, b] = GetPadding();
  // The left and right strips take the full height and so own the corners; the top and bottom
  // strips run only between them, and no pixel is painted twice.
  if (l > 0) PaintPaddingLeft(g, RECT{0, 0, l, h});
  if (r > 0) PaintPaddingRight(g, RECT{w - r, 0, w, h});
  if (t > 0) PaintPaddingTop(g, RECT{l, 0, w - r, t});
  if (b > 0) PaintPaddingBottom(g, RECT{l, h - b, w - r, h});
}

LRESULT CPaddedWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsMouseMessage(message)) {
    // Pointer messages arrive in client pixels inside the padding.
    const auto padding = GetPadding();
    // A point over the left or top padding turns negative, such as x 3 with a padding of 5 giving
    // -2. It survives the packing because GET_X_LPARAM and GET_Y_LPARAM read signed halves.
    lParam = MAKELPARAM(GET_X_LPARAM(lParam) - padding[0], GET_Y_LPARAM(lParam) - padding[2]);
  }
  if (m_popup) {
    if (message == WM_KEYDOWN && (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE)) {
      DestroyWindow();
      return 0;
    }
    // For this message wParam is the window that receives the focus.
    if (message == WM_KILLFOCUS && reinterpret_cast<HWND>(wParam) != GetSafeHwnd()) {
      DestroyWindow();
      return 0;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CPaddedWnd::OnDestroy() {
  if (!m_popup) return;
  if (g_openPopup == this) {
    g_openPopup = nullptr;
    wb::RemovePreDispatchHook(&CPaddedWnd::WatchPresses);
  }
  // Cleared before the focus moves: the WM_KILLFOCUS that the owner's SetFocus can bring here
  // would otherwise call DestroyWindow a second time.
  m_popup = false;
  if (m_owner && IsWindow(m_owner->GetSafeHwnd())) {
    // Enabling comes before SetFocus, since a disabled window cannot take the focus.
    m_owner->EnableWindow(true);
    // A window that took the focus from the pop-up (the rename edit a command opened) keeps it.
    const HWND focus = GetFocus();
    if (!focus || focus == GetSafeHwnd()) m_owner->SetFocus();
  }
  // The pop-up owns itself: it goes once its window is gone.
  if (wb::CMessageLoop* loop = GetLoop()) loop->Post([this] { delete this; });
}

// ============================================================================================
// CGraphicsControlWnd
// ============================================================================================

CGraphicsControlWnd::~CGraphicsControlWnd() { m_toolTip.DestroyWindow(); }

int CGraphicsControlWnd::OnCreate() {
  m_dropTarget.Register(this);
  m_toolTip.Create();
  return 0;
}

// Undoes OnCreate first; the base comes last because for a pop-up it hands the focus back and
// queues the deletion of this object.
void CGraphicsControlWnd::OnDestroy() {
  m_toolTip.DestroyWindow();
  m_dropTarget.Revoke();
  CPaddedWnd::OnDestroy();
}

POINT CGraphicsControlWndDropTarget::Inner(POINT client) const {
  const std::array<int, 4> padding = m_wnd->GetPadding();
  return POINT{client.x - padding[0], client.y - padding[2]};
}

DWORD CGraphicsControlWndDropTarget::OnDragEnter(const wb::CDragData& data, DWORD keyState, POINT client) {
  return m_wnd->DragEnter(data, keyState, Inner(client));
}

DWORD CGraphicsControlWndDropTarget::OnDragOver(const wb::CDragData& data, DWORD keyState, POINT client) {
  return m_wnd->DragOver(data, keyState, Inner(client));
}

void CGraphicsControlWndDropTarget::OnDragLeave() { m_wnd->DragLeave(); }

bool CGraphicsControlWndDropTarget::OnDrop(const wb::CDragData& data, DWORD effect, POINT client) {
  return m_wnd->DropData(data, effect, Inner(client));
}

void CGraphicsControlWnd::OnSize(UINT, int, int) {
  const RECT inner = GetInnerRect();
  // The layers cover only the area inside the padding, so they are sized from GetInnerRect and not
  // from the sizes passed in. Layout runs after that.
  m_content.SetSize(inner.right, inner.bottom);
  m_composite.SetSize(inner.right, inner.bottom);
  Layout(false);
}

void CGraphicsControlWnd::DrawBackground(Gdiplus::Graphics* g, const CIntRect&) { g->Clear(0xFFFFFFFF); }

// Rounds outward to whole pixels: X 1.5 with width 2 becomes x 1 with width 3. Nothing is drawn
// here; the rectangle waits for the next DrawItems. An empty dirty rectangle is replaced and not
// united, so it cannot pull the area towards (0, 0).
void CGraphicsControlWnd::AddDirtyRect(const RectF& rect) {
  const int x = static_cast<int>(std::floor(rect.X)), y = static_cast<int>(std::floor(rect.Y));
  const CIntRect r{x, y, static_cast<int>(std::ceil(rect.X + rect.Width)) - x, static_cast<int>(std::ceil(rect.Y + rect.Height)) - y};
  if (!IsEmpty(r)) m_contentDirty = IsEmpty(m_contentDirty) ? r : UnionRect(m_contentDirty, r);
}

void CGraphicsControlWnd::DrawItems(Gdiplus::Graphics* target, bool dirtyOnly) {
  const RECT inner = GetInnerRect();
  const CIntRect whole{0, 0, inner.right, inner.bottom};
  CIntRect rect;
  Gdiplus::Graphics* content = m_content.GetCurrentGraphics();
  // A layer that has a current graphics needs only its dirty part; one without is made anew and
  // drawn whole.
  if (content) {
    rect = m_contentDirty;
  } else {
    content = m_content.GetGraphics();
    if (!content) return;
    rect = whole;
  }
  // Cleared before DrawBackground runs, so a rectangle added during the drawing is kept for the
  // next call.
  m_contentDirty = CIntRect{};
  if (!IsEmpty(rect)) DrawBackground(content, rect);
  const auto padding = GetPadding();
  // Layers start at (0, 0) inside the padding, so the copy is shifted by it. ResetTransform also
  // drops a transform the caller had set on the target. Without a target the layers are still
  // refreshed.
  const auto copy = [&](COffscreenBitmap& layer, const CIntRect& area, bool clipped) {
    if (!target) return;
    target->TranslateTransform(static_cast<float>(padding[0]), static_cast<float>(padding[2]));
    if (!clipped) layer.DrawTo(target);
    else if (!IsEmpty(area)) layer.DrawTo(target, &area);
    target->ResetTransform();
  };
  if (!m_twoLayers) {
    copy(m_content, rect, dirtyOnly);
    return;
  }
  // What changed in the content has to be composed again, in addition to what was already waiting
  // for the composite.
  if (!IsEmpty(rect)) m_compositeDirty = IsEmpty(m_compositeDirty) ? rect : UnionRect(m_compositeDirty, rect);
  Gdiplus::Graphics* composite = m_composite.GetCurrentGraphics();
  if (composite) {
    rect = m_compositeDirty;
  } else {
    composite = m_composite.GetGraphics();
    if (!composite) return;
    rect = whole;
  }
  m_compositeDirty = CIntRect{};
  if (!IsEmpty(rect)) {
    // The content goes in first and wipes the old overlay inside the rectangle before the new
    // overlay is drawn.
    m_content.DrawTo(composite, &rect);
    DrawOverlay(composite, rect);
  }
  copy(m_composite, rect, dirtyOnly);
}

void CGraphicsControlWnd::RedrawNow() {
  // While the window is hidden nothing is drawn and the dirty rectangles keep growing until a
  // later paint.
  if (!IsWindowVisible()) return;
  CClientDC dc(this);
  DrawItems(dc.GetGraphics(), true);
}

void CGraphicsControlWnd::InvalidateBuffers() {
  m_content.Release();
  m_composite.Release();
  RedrawNow();
}

void CGraphicsControlWnd::Relayout(bool force) {
  bool changed = Layout(force);
  // The answer of the second pass is not needed, as the first has already reported a change.
  if (changed && WantsSecondLayout()) Layout(force);
  if (force || changed) InvalidateBuffers();
}

void CGraphicsControlWnd::OnPaint() {
  CPaintDC dc(this);
  Gdiplus::Graphics* g = dc.GetGraphics();
  if (!g) return;
  DrawItems(g, false);
  PaintPadding(g);
}

// The five messages listed first are finished here; all others go to the base, where the closing
// rules of a pop-up run.
LRESULT CGraphicsControlWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_MOUSEWHEEL:
    case WM_SETCURSOR:
    case WM_ERASEBKGND:
      break;
    default:
      return CPaddedWnd::WindowProc(message, wParam, lParam);
  }
  if (message == WM_MOUSEMOVE) {
    // CPaddedWnd moves the point inside the padding first.
    const auto padding = GetPadding();
    const PointF at(static_cast<float>(GET_X_LPARAM(lParam) - padding[0]), static_cast<float>(GET_Y_LPARAM(lParam) - padding[2]));
    if (IsDragging())
      OnMouseDragAt(at, static_cast<UINT>(wParam));
    else
      OnMouseMoveAt(at, static_cast<UINT>(wParam));
    return 0;
  }
  if (message == WM_MOUSELEAVE) {
    // The far-away point clears every hover.
    OnMouseMoveAt(PointF(-999, -999), 0);
    return 0;
  }
  if (message == WM_MOUSEWHEEL) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToInner(&at);
    // The upper half of wParam is signed: 0xFF88 has to become -120, not 65416.
    OnMouseWheelAt(PointF(static_cast<float>(at.x), static_cast<float>(at.y)), static_cast<std::int16_t>(wParam >> 16),
                   static_cast<UINT>(wParam & 0xFFFF));
    // The wheel messages queued behind this one are dropped: one step per handled message.
    MSG queued;
    while (::PeekMessage(&queued, GetSafeHwnd(), WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) {
    }
    return TRUE;
  }
  if (message == WM_SETCURSOR) return TRUE;  // the hover handling chose the cursor
  return 0;                                 // WM_ERASEBKGND: nothing is erased
}

bool CGraphicsControlWnd::PreTranslateMessage(MSG* msg) {
  m_toolTip.RelayEvent(*msg);
  return CPaddedWnd::PreTranslateMessage(msg);
}

// Calls the hook directly without key flags, whereas ResendMouseMove goes through WindowProc and
// so respects IsDragging and carries Ctrl and Shift.
void CGraphicsControlWnd::RefreshHover() {
  POINT at;
  GetCursorPos(&at);
  ScreenToInner(&at);
  OnMouseMoveAt(PointF(static_cast<float>(at.x), static_cast<float>(at.y)), 0);
}

void CGraphicsControlWnd::ResendMouseMove() {
  POINT at;
  GetCursorPos(&at);
  // The padding is left in, because WindowProc takes it off when the message arrives.
  ScreenToClient(&at);
  WPARAM flags = 0;
  if (GetKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
  if (GetKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
  SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(at.x, at.y));
}

// Without an item the rectangle stays empty, which makes ShowHintRect hide the tooltip while the
// texts still go to the main window.
void CGraphicsControlWnd::ShowHint(HCURSOR cursor, const CGraphicsObj* item, const CString& tip, const CString& status) {
  RECT rect{};
  if (item) {
    const RectF r = item->GetRect();
    rect.left = std::lround(r.X);
    rect.top = std::lround(r.Y);
    rect.right = rect.left + std::lround(r.Width);
    rect.bottom = rect.top + std::lround(r.Height);
  }
  ShowHintRect(cursor, rect, tip, status);
}

void CGraphicsControlWnd::ShowHintRect(HCURSOR cursor, const RECT& rect, const CString& tip, const CString& status) {
  if (!tip.IsEmpty() && rect.right > rect.left && rect.bottom > rect.top) {
    // The tool rectangle in the window's own client pixels, padding included.
    const auto padding = GetPadding();
    m_toolTip.SetTip(tip, RECT{rect.left + padding[0], rect.top + padding[2], rect.right + padding[0], rect.bottom + padding[2]});
  } else {
    m_toolTip.Hide();
  }
  // With no status text the tip takes its place and the tip field goes out empty.
  if (!status.IsEmpty())
    NotifyMainWindow(status, tip, false);
  else
    NotifyMainWindow(tip, CString(), false);
  if (cursor) SetCursor(cursor);
}

void wb::NotifyMainWindow(HWND sender, const CString& status, const CString& tip, bool send) {
  const HWND main = wb::GetMainWindow();
  if (!main || !IsWindow(main)) return;
  if (send) {
    // The record lives on the stack, so the receiver may use the pointer only until SendMessage
    // returns.
    CHintNotify record{sender, 0, 0, tip, status, false};
    ::SendMessage(main, WM_NOTIFY, kHintNotify, reinterpret_cast<LPARAM>(&record));
    return;
  }
  // The message carries a number and not a pointer, so a message that never arrives leaves no lost
  // memory, only a record that newer ones push out.
  const LPARAM number = KeepHintNotify(CHintNotify{sender, 0, 0, tip, status, true});
  FromHandle(main)->PostMessage(WM_NOTIFY, kHintNotify, number);
}

void CGraphicsControlWnd::NotifyMainWindow(const CString& status, const CString& tip, bool send) {
  wb::NotifyMainWindow(GetSafeHwnd(), status, tip, send);
}

bool CGraphicsControlWnd::ClearHotItems(CGraphicsObj*& hotItem, CGOButton*& hoveredButton) {
  bool changed = false;
  if (auto* button = dynamic_cast<CGOButton*>(hotItem); button && button->IsHover()) changed = button->SetHover(false);
  // SetHover stands before the || so that it runs even when changed is already true. If both
  // pointers name the same button, the second call reports no change and the first answer is kept.
  if (hoveredButton) changed = hoveredButton->SetHover(false) || changed;
  hotItem = nullptr;
  hoveredButton = nullptr;
  return changed;
}
