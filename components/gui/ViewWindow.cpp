// The view window and the window that shows it.
#include "components/gui/ViewWindow.h"

#include <algorithm>
#include <cmath>

#include "engine/EditorSessionFace.h"
#include "engine/Synth.h"
#include "look/GdiplusNames.h"
#include "model/Connector.h"
#include "model/GuiMouseEvent.h"
#include "model/Link.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// One view unit is 8 client pixels. Sizes, mouse positions and redraw areas are converted with
// this one factor, so a 400 pixel wide client area is 50 units wide.
constexpr float kPixelsPerUnit = 8.0f;
constexpr int kDrawFlags = 5;
// Where a leaving pointer is said to be: outside every area of the view.
constexpr int kOutsidePixel = -999;

}  // namespace

// The window: its messages go to the component while the component lives, and it tracks the
// menus that components below the view open in it.
class CInstViewWindow::CViewWindow : public CWnd, public ISchematicControlParent {
 public:
  explicit CViewWindow(CInstViewWindow& owner) : m_owner(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // True from OnMessage means handled and skips the base class. The result is then 0, except for
    // WM_SETCURSOR, where 1 tells the system that the cursor is already chosen.
    if (m_owner.OnMessage(*this, message, wParam, lParam)) return message == WM_SETCURSOR ? 1 : 0;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int TrackContextMenu(POINT client, const CMenu& menu) override {
    // The press that opened the menu ends with it: the release after it is a plain one.
    m_owner.m_capturedLink = nullptr;
    if (HasCapture()) ReleaseCapture();
    ClientToScreen(&client);
    return static_cast<int>(menu.Track(client, this));
  }
  CWnd* GetWnd() override { return this; }

 protected:
  void OnPaint() override { m_owner.Paint(*this); }
  void OnSize(UINT, int, int) override { m_owner.OnSized(); }
  void OnDestroy() override {
    // A window destroyed while shown counts as hidden, so output 1 fires. The component's
    // destructor clears m_visible first to keep this quiet.
    if (m_owner.m_visible) m_owner.OnShown(false);
  }
  // The close box hides the window; the user never destroys it.
  void OnClose() override { ShowWindow(false); }

 private:
  CInstViewWindow& m_owner;
};

CInstViewWindow::CInstViewWindow(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  m_controlArea.owner = this;
  QueueForAfterLoad();
}

CInstViewWindow::~CInstViewWindow() {
  // SendMouse leaves a raw pointer to this component in the session. It is taken back only if it
  // is still ours, so another host that has taken over since stays in place.
  if (m_synth && SessionOf(*m_synth).GetMouseHost() == this) SessionOf(*m_synth).SetMouseHost(nullptr);
  if (m_window) {
    m_visible = false;  // nothing below hears of a window that goes with its component
    m_window->DestroyWindow();
  }
}

void CInstViewWindow::AfterLoad() { EnsureWindow(); }

CWnd* CInstViewWindow::GetWindow() { return EnsureWindow(); }

// Makes the object once and the native window whenever its handle is missing, so a destroyed
// window comes back on the next call. Returns null when creation fails. The 100 by 100 size only
// lasts until Update applies the inputs.
CInstViewWindow::CViewWindow* CInstViewWindow::EnsureWindow() {
  if (!m_window) m_window = std::make_unique<CViewWindow>(*this);
  if (!m_window->GetSafeHwnd()) {
    // Set before Create, so a chain request made while the window is being created already finds
    // it.
    m_controlArea.window = m_window.get();
    if (!m_window->Create(RECT{0, 0, 100, 100}, nullptr, 0, false, true)) return nullptr;
    m_window->SetFrameStyle(CFrameStyle{false, false, false});
  }
  return m_window.get();
}

// --- inputs ---

void CInstViewWindow::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  // Input 0 is acted on in any state, the other four only while the window is visible. Nothing is
  // lost for a hidden window, because Update reads all the inputs again when it is shown.
  if (inIndex == 0) {
    Update(triggerId);
  } else if (inIndex <= 4 && m_window && m_window->GetSafeHwnd() && m_window->IsWindowVisible()) {
    Update(triggerId);
  }
}

void CInstViewWindow::Update(DWORD triggerId) {
  auto readInt = [&](int i) {
    CConnectorIn* in = GetInput(i);
    return in ? in->GetInt(triggerId) : 0;
  };
  const int width = std::max(readInt(1), 0), height = std::max(readInt(2), 0), style = readInt(3);
  CConnectorIn* titleIn = GetInput(4);
  const std::string title = titleIn ? titleIn->GetString(triggerId).str() : std::string();
  // Sent even when no window can be made. If the size changes below, OnSized sends it once more
  // with the new client area in place.
  if (CConnectorOut* view = GetOutput(0)) view->L2R_ViewAreaChanged(NewTriggerId());
  CViewWindow* window = EnsureWindow();
  if (!window) return;
  // Style 0 clears all three flags, 1 sets only the first, and 2 or more sets them all. A negative
  // style acts like 1.
  window->SetFrameStyle(CFrameStyle{style != 0, style >= 2, style >= 2});
  window->SetWindowText(title);
  RECT placed;
  window->GetWindowRect(&placed);
  // Only the size changes here; the window keeps the place the user gave it.
  window->MoveWindow(placed.left, placed.top, width, height, false);
  CConnectorIn* showIn = GetInput(0);
  const bool show = showIn && showIn->GetBoolean(triggerId);
  // An already visible window stops here, so a new width or title does not centre it again.
  if (show == window->IsWindowVisible()) return;
  if (show) {
    // Centred before it appears. In a work area 1920 wide and 1040 high, a 400 by 300 window goes
    // to 760, 370.
    const RECT work = wb::GetWorkArea(window->GetSafeHwnd());
    window->MoveWindow(work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2,
                       width, height, false);
  }
  window->ShowWindow(show);
}

// --- requests from the chain ---

bool CInstViewWindow::R2L_GetBoolean(DWORD, WORD outIndex) { return outIndex == 1 && m_visible; }

// The result points to a member that the next call overwrites. Without a window the area is empty;
// a client area of 400 by 300 pixels gives 50 by 37.5 units.
Gdiplus::RectF* CInstViewWindow::R2L_GetViewArea(DWORD, WORD) {
  RECT client{};
  if (m_window && m_window->GetSafeHwnd()) m_window->GetClientRect(&client);
  m_viewArea = Gdiplus::RectF(client.left / kPixelsPerUnit, client.top / kPixelsPerUnit,
                              (client.right - client.left) / kPixelsPerUnit, (client.bottom - client.top) / kPixelsPerUnit);
  return &m_viewArea;
}

CSchematicControlArea* CInstViewWindow::R2L_GetWndArea(DWORD, Gdiplus::RectF* area, float zoom, WORD) {
  // A null area keeps the rectangle of the previous call, while the zoom is still replaced.
  if (area)
    m_controlArea.area = Gdiplus::RectF(area->X * kPixelsPerUnit, area->Y * kPixelsPerUnit, area->Width * kPixelsPerUnit,
                                        area->Height * kPixelsPerUnit);
  m_controlArea.zoom = zoom;
  return &m_controlArea;
}

void CInstViewWindow::R2L_Redraw(DWORD, WORD) {
  if (m_visible && m_synth && m_window) m_window->Invalidate(false);
}

void CInstViewWindow::R2L_RedrawArea(DWORD, Gdiplus::RectF* area, WORD) {
  if (!area) return;
  auto pixels = [](float units) { return static_cast<LONG>(std::lround(units * kPixelsPerUnit)); };
  const LONG left = pixels(area->X), top = pixels(area->Y);
  // Origin and size are rounded separately. X 1.3 and width 2.1 give left 10 and a width of 17, so
  // right is 27. An area that rounds to no pixels is dropped below.
  const RECT r{left, top, left + pixels(area->Width), top + pixels(area->Height)};
  if (m_visible && m_synth && m_window && !CRect(r).IsRectEmpty()) m_window->InvalidateRect(&r, false);
}

// The link is not owned. While it is set, SendMouse delivers to it alone and output 0 gets no
// mouse events.
void CInstViewWindow::R2L_SetCapture(DWORD, CLink* link, WORD) { m_capturedLink = link; }

void CInstViewWindow::R2L_ReleaseCapture(DWORD, WORD) { m_capturedLink = nullptr; }

// --- the window ---

void CInstViewWindow::FireVisible() {
  if (CConnectorOut* out = GetOutput(1)) out->L2R_TriggerId(NewTriggerId());
}

void CInstViewWindow::OnShown(bool shown) {
  if (shown == m_visible) return;
  // Stored before the trigger goes out, so whoever reads output 1 in response gets the new state.
  m_visible = shown;
  FireVisible();
}

void CInstViewWindow::OnSized() {
  if (m_visible && m_synth && m_window) m_window->Invalidate(false);
  if (CConnectorOut* view = GetOutput(0)) view->L2R_ViewAreaChanged(NewTriggerId());
}

void CInstViewWindow::Paint(CViewWindow& window) {
  // Must come before the early return: beginning the paint validates the region, and without that
  // WM_PAINT would keep arriving.
  CPaintDC dc(&window);
  const RECT& p = dc.m_ps.rcPaint;
  Gdiplus::Graphics* target = dc.GetGraphics();
  if (!target || CRect(p).IsRectEmpty()) return;
  RECT client;
  window.GetClientRect(&client);
  const Gdiplus::RectF paint(static_cast<float>(p.left), static_cast<float>(p.top), static_cast<float>(p.right - p.left),
                             static_cast<float>(p.bottom - p.top));
  // The view is drawn off screen and copied in one go, so the white fill never flashes. The bitmap
  // covers the whole client area, which lets window coordinates be used in it unchanged.
  m_paintBitmap = std::make_unique<Gdiplus::Bitmap>(client.right - client.left + 1, client.bottom - client.top + 1,
                                                    Gdiplus::PixelFormat32bppPARGB);
  {
    // The inner scope ends this Graphics before the bitmap becomes the source of DrawImage.
    Gdiplus::Graphics g(m_paintBitmap.get());
    Gdiplus::SolidBrush white(0xFFFFFFFFu);
    g.FillRectangle(&white, paint);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    g.SetClip(paint, Gdiplus::CombineModeReplace);
    if (CConnectorOut* view = GetOutput(0)) {
      Gdiplus::PointF origin(0.0f, 0.0f);
      view->L2R_TriggerIdDraw(NewTriggerId(), &g, &origin, kPixelsPerUnit, &paint, kDrawFlags);
    }
  }
  target->DrawImage(m_paintBitmap.get(), paint, paint.X, paint.Y, paint.Width, paint.Height, Gdiplus::UnitPixel);
}

void CInstViewWindow::SendMouse(int kind, int px, int py, float wheel) {
  if (!m_visible || !m_synth) return;
  CGuiMouseEvent event;
  event.m_kind = kind;
  event.m_x = px / kPixelsPerUnit;
  event.m_y = py / kPixelsPerUnit;
  event.m_zoom = kPixelsPerUnit;
  event.m_wheel = wheel;
  const DWORD triggerId = NewTriggerId();
  // Set before the event is delivered, so a handler that asks the session for the mouse host finds
  // this window.
  SessionOf(*m_synth).SetMouseHost(this);
  if (m_capturedLink)
    m_capturedLink->L2R_TriggerIdMouse(triggerId, &event);
  else if (CConnectorOut* view = GetOutput(0))
    view->L2R_TriggerIdMouse(triggerId, &event);
}

bool CInstViewWindow::OnMessage(CViewWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Signed, because a captured pointer left of or above the window has negative coordinates.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  using Kind = CGuiMouseEvent;
  switch (message) {
    case WM_SHOWWINDOW:
      OnShown(wParam != 0);
      return false;
    case WM_KEYDOWN:
      // Once the hide has reached OnShown, the test below keeps this Escape from the synth.
      if (wParam == VK_ESCAPE) window.ShowWindow(false);
      if (m_visible && m_synth)
        m_synth->OnKeyDown(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>((lParam >> 16) & 0xFFFF));
      return true;
    case WM_KEYUP:
      if (m_visible && m_synth)
        m_synth->OnKeyUp(static_cast<UINT>(wParam), static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>((lParam >> 16) & 0xFFFF));
      return true;
    case WM_SETCURSOR:
      // Over the client area the cursor that the last move chose stays.
      return (lParam & 0xFFFF) == HTCLIENT;
    case WM_LBUTTONDOWN:
      // With the capture held, the release arrives here even when the pointer has left the window.
      window.SetCapture();
      SendMouse(Kind::LeftDown, x, y);
      return true;
    case WM_LBUTTONDBLCLK:
      // Windows sends the double click in place of the second press, so a LeftDown goes out first
      // and each release still has its press.
      window.SetCapture();
      SendMouse(Kind::LeftDown, x, y);
      SendMouse(Kind::LeftDoubleClick, x, y);
      return true;
    case WM_LBUTTONUP:
      // The end of the press to the element that holds the mouse only; without one the release
      // goes down the view.
      SendMouse(m_capturedLink ? Kind::LeftUpCaptured : Kind::LeftUp, x, y);
      // Cleared only after the send, which picks its target by this link.
      m_capturedLink = nullptr;
      window.ReleaseCapture();
      return true;
    case WM_RBUTTONDOWN:
      window.SetCapture();
      SendMouse(Kind::RightDown, x, y);
      return true;
    case WM_RBUTTONDBLCLK:
      window.SetCapture();
      SendMouse(Kind::RightDown, x, y);
      SendMouse(Kind::RightDoubleClick, x, y);
      return true;
    case WM_RBUTTONUP:
      SendMouse(Kind::RightUp, x, y);
      m_capturedLink = nullptr;
      window.ReleaseCapture();
      return true;
    case WM_MOUSEMOVE:
      // While a link holds the mouse the view is not asked for a cursor, so the current one stays
      // through a drag.
      if (m_capturedLink) {
        SendMouse(Kind::MoveCaptured, x, y);
      } else {
        SendMouse(Kind::Move, x, y);
        if (m_visible && m_synth) {
          Gdiplus::PointF at(x / kPixelsPerUnit, y / kPixelsPerUnit);
          CConnectorOut* view = GetOutput(0);
          const CMousePositionInfo* info = view ? view->L2R_GetMousePositionInfo(NewTriggerId(), &at) : nullptr;
          SetCursor(static_cast<HCURSOR>(GetCursorResourceId(info ? info->m_cursor : 0)));
        }
      }
      m_tracking = true;
      return true;
    case WM_MOUSELEAVE: {
      // Only the first leave after a move is passed on.
      if (!m_tracking) return true;
      m_tracking = false;
      POINT at{};
      GetCursorPos(&at);
      window.ScreenToClient(&at);
      // The last real position goes first, then one outside the view (-999 pixels is -124.875
      // units), so elements under the pointer see it go.
      SendMouse(Kind::Move, at.x, at.y);
      SendMouse(Kind::Move, kOutsidePixel, kOutsidePixel);
      return true;
    }
    case WM_MOUSEWHEEL: {
      POINT at{x, y};
      // Unlike the other mouse messages, the wheel message carries screen coordinates.
      window.ScreenToClient(&at);
      // The high word is signed, 120 to a notch: 0xFF88 is -120 and gives -1.0. Without the 16-bit
      // cast it would read as 65416.
      const float notches = static_cast<float>(static_cast<std::int16_t>((wParam >> 16) & 0xFFFF)) / 120.0f;
      SendMouse(m_capturedLink ? Kind::WheelCaptured : Kind::Wheel, at.x, at.y, notches);
      return false;
    }
    default:
      return false;
  }
}
