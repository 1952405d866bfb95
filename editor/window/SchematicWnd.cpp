/*
 * Runs the schematic window: it routes window messages to handlers, keeps the timers going and
 * puts the picture on screen. Painting goes through two buffers: Render copies the static picture
 * of the module into the back buffer, draws the selection and overlays on top, and the result is
 * copied to the window. Redraws of single items skip both buffers, paint straight to the screen
 * and mark the buffers stale, so that the next OnPaint renders them again. Painting takes the
 * engine's paint lock, and a redraw asked for on another thread is queued for the flush timer. The
 * drag mode is the shared state that decides which overlay is drawn, whether the static picture is
 * frozen and whether OnPaint may run.
 */
#include "editor/window/SchematicWnd.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "code/CodeFault.h"
#include "editor/controls/PanelControls.h"
#include "editor/actions/Actions.h"
#include "editor/items/LinkHandle.h"
#include "editor/session/EditorSession.h"
#include "engine/AudioRoad.h"
#include "engine/DeviceStreams.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "look/StyleTable.h"
#include "model/GuiMouseEvent.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/TimedEventQueue.h"
#include "platform/Mutex.h"
#include "platform/RunMode.h"

using namespace Gdiplus;

namespace {

// The window that took the focus last. Losing the focus does not clear it, so coming back to the
// same window skips the work in OnSetFocus; the destructor clears it.
std::atomic<CSchematicWnd*> g_focused{nullptr};

// Truncates each value towards zero, so 10.6 becomes 10; callers that need whole-pixel edges round
// with RoundRectF first.
CIntRect ToIntRect(const RectF& r) {
  return {static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width), static_cast<int>(r.Height)};
}


bool HasArea(const RectF& r) { return !r.IsEmptyArea(); }


// Truncates the edges, not the size: x 0.6 with width 10.6 gives left 0 and right 11, where
// ToIntRect would give a width of 10. Rounded input makes the two agree.
RECT ToRECT(const RectF& r) {
  return RECT{static_cast<LONG>(r.X), static_cast<LONG>(r.Y), static_cast<LONG>(r.GetRight()), static_cast<LONG>(r.GetBottom())};
}

// The coordinates are signed: while the mouse is captured the pointer can be left of or above the
// client area, and a plain LOWORD would turn -5 into 65531.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The GUI lock of an engine, or nothing without one.
CSingleLock PaintLock(CSynth* synth) { return CSingleLock(synth ? &synth->Redraws().GetPaintLock() : nullptr, TRUE); }

}  // namespace

// Position and size are rounded separately, so the right edge follows from the two rounded values:
// x 0.4 with width 10.4 becomes 0 and 10.
RectF RoundRectF(const RectF& r) { return RectF(std::round(r.X), std::round(r.Y), std::round(r.Width), std::round(r.Height)); }

// The high bit of GetKeyState means the key is down. Outside the editor (run mode 0) the answer is
// false whatever the key does.
bool IsLeftAltHeld() { return RunMode() == 0 && (GetKeyState(VK_LMENU) & 0x8000) != 0; }

CSchematicWnd::CSchematicWnd()
    : m_toolTip(this), m_view(this), m_dropTarget(this), m_editable(RunMode() == 0), m_renameEdit(this) {
  // The painter gets the address of a member, so the window and its painter work on the same set
  // of layers.
  m_view.Painter().SetPanelEditLayers(&m_panelEditLayers);
  // The panels' text fields and drop lists open their edits and menus through the panel controls.
  wb::InstallPanelControls();
}

CSchematicWnd::~CSchematicWnd() {
  if (RunMode() == 0 && GetSafeHwnd()) {
    KillTimer(kFlushTimer);
    m_flushTimer = 0;
    if (m_animTimer) KillTimer(kAnimTimer);
    m_animTimer = 0;
  }
  {
    // The exchange clears the pointer only if it still names this window; another window that has
    // taken the focus since then stays registered. The local copy is needed because a failed
    // exchange writes the current value into it.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    CSchematicWnd* self = this;
    g_focused.compare_exchange_strong(self, nullptr);
  }
  if (RunMode() == 0 && m_toolbox) {
    // The member is cleared before the toolbox is told. Its call back to SetToolbox(nullptr) then
    // finds nothing to change and returns.
    ISchematicToolbox* toolbox = m_toolbox;
    m_toolbox = nullptr;
    toolbox->AttachSchematicWnd(nullptr);
  }
  // In every run mode: an engine that outlives its window must not keep calling it.
  AttachSynth(nullptr);
  // While the object is still whole, so that OnDestroy of this class runs.
  DestroyWindow();
}

CSchematicWnd* CSchematicWnd::GetFocusedWnd() { return g_focused.load(); }

// Binds an engine or, with null, unbinds the present one. Attaching the same engine again is
// allowed and rebuilds the navigator.
void CSchematicWnd::AttachSynth(CSynth* synth) {
  CSynth* old = m_view.GetSynth();
  // The old engine is unlinked only while it still names this window; if another window has taken
  // it over, that link is left alone.
  if (old && old != synth && old->Session().GetSchematicView() == this) EditorSessionOf(*old).SetSchematicView(nullptr);
  m_view.SetSynth(synth);
  // The static picture shows the old engine's module, so it is dropped even when no new engine
  // follows.
  m_schematicBuffer.Release();
  if (!synth) return;
  m_view.Navigation().RebuildNavigator(true, false);
  EditorSessionOf(*synth).SetSchematicView(this);
}

// A toolbox that gets replaced hears nothing about it; only the new one is told.
void CSchematicWnd::SetToolbox(ISchematicToolbox* toolbox) {
  if (toolbox == m_toolbox) return;
  m_toolbox = toolbox;
  // The toolbox keeps the window too and calls back here with the same pointer, which ends it.
  if (toolbox) toolbox->AttachSchematicWnd(this);
}

// Starts the flush timer alone; the animation timer is set in OnCreate. A nonzero m_flushTimer
// means it is running, so repeated calls do nothing, and neither does a call before the window
// exists.
void CSchematicWnd::StartTimer() {
  if (m_flushTimer || !GetSafeHwnd()) return;
  m_flushTimer = SetTimer(kFlushTimer, kFlushPeriod);
}

// The stop lasts only until the next Render, which starts the timer again when it finds
// m_flushTimer at 0.
void CSchematicWnd::StopTimer() {
  if (GetSafeHwnd()) KillTimer(kFlushTimer);
  m_flushTimer = 0;
}

void CSchematicWnd::FlushSynthEvents() {
  CSynth* synth = GetSynth();
  if (synth && synth->Phases().GetEventQueue()) synth->Phases().GetEventQueue()->FlushDue();
}

// A window without a message loop counts as being on the UI thread, so its redraws are painted at
// once and not queued.
bool CSchematicWnd::OnUiThread() const {
  wb::CMessageLoop* loop = GetLoop();
  return !loop || loop->IsLoopThread();
}

RectF CSchematicWnd::ClientRectF() const {
  RECT client;
  GetClientRect(&client);
  return RectF(static_cast<float>(client.left), static_cast<float>(client.top), static_cast<float>(client.right - client.left),
               static_cast<float>(client.bottom - client.top));
}

Gdiplus::SizeF CSchematicWnd::GetClientSize() const {
  const RectF client = ClientRectF();
  return Gdiplus::SizeF(client.Width, client.Height);
}

// --- window handlers ---

int CSchematicWnd::OnCreate() {
  m_dropTarget.Register();
  m_toolTip.Create();
  // OnSetFocus can set this timer too, so the id is tested before setting it.
  if (RunMode() == 0 && !m_pollTimer) m_pollTimer = SetTimer(kPollTimer, kPollPeriod);
  StartTimer();
  m_animTimer = SetTimer(kAnimTimer, kAnimPeriod);
  return 0;
}

void CSchematicWnd::OnDestroy() {
  m_toolTip.DestroyWindow();
  m_dropTarget.Revoke();
  // The rename edit goes with its parent, without finishing (nothing is renamed).
  m_renameEdit.DestroyWindow();
  if (m_autoLinkTimer) KillTimer(kAutoLinkTimer);
  // A zero id means not running: StartTimer, Render and OnSetFocus test these ids before they set
  // a timer.
  m_animTimer = m_flushTimer = m_pollTimer = m_autoLinkTimer = 0;
}

// Both buffers keep the size of the client area, so one rectangle in client pixels names the same
// pixels in each of them and on the screen.
void CSchematicWnd::OnSize(UINT, int cx, int cy) {
  m_backBuffer.SetSize(cx, cy);
  m_schematicBuffer.SetSize(cx, cy);
}

void CSchematicWnd::OnTimer(UINT_PTR id) {
  switch (id) {
    case kFlushTimer:
      FlushSynthEvents();
      break;
    case kAnimTimer:
      AnimateInfoPanels();
      // Run from a timer message, so the engine's tasks execute on the thread that owns this
      // window.
      if (CSynth* synth = GetSynth()) synth->Redraws().RunPendingTasks();
      break;
    case kPollTimer:
      PollCodeFault();
      break;
    case kAutoLinkTimer:
      TickAutoLink();
      break;
    default:
      break;
  }
}

// Advances the phase of each shown readout and redraws only the area they cover, through the back
// buffer. With nothing shown the area is empty and the tick costs no painting.
void CSchematicWnd::AnimateInfoPanels() {
  // A phase grows by 0.02 a tick and never stays above 3600 (it drops by 1800 there).
  auto advance = [](float& phase) {
    phase += 0.02f;
    // At 20 ms a tick the phase grows by about 1 a second, so this happens after about an hour.
    // Falling to 1800 and not to 0 keeps it far from the value at which a readout starts.
    if (phase > 3600.0f) phase -= 1800.0f;
  };
  RectF area;
  if (m_showLinkInfo) {
    advance(m_linkInfoPhase);
    area = GetHoverLinkRect();
  }
  if (m_showConnectorInfo) {
    advance(m_connectorInfoPhase);
    area = UnionOfAreas(area, GetConnectorInfoRect());
  }
  if (!HasArea(area) || !GetSafeHwnd()) return;
  CSingleLock lock = PaintLock(GetSynth());
  Graphics* back = m_backBuffer.GetCurrentGraphics();
  if (!back) return;
  Render(back, &area, 0);
  const RectF shown = RoundRectF(area);
  CClientDC dc(this);
  dc.SetShownRect(ToRECT(shown));
  const CIntRect intArea = ToIntRect(shown);
  m_backBuffer.DrawTo(dc.GetGraphics(), &intArea);
}

// The timer is killed first and set again at the end, so no second tick can arrive while a crash
// is being reported, however long that takes.
void CSchematicWnd::PollCodeFault() {
  KillTimer(kPollTimer);
  m_pollTimer = 0;
  CSynth* synth = GetSynth();
  if (synth && GetCodeFaultRecord().faultAddress) AudioRoadOf(*synth).ReportCodeCrash();
  // Tested again because the window may have gone while the report ran.
  if (GetSafeHwnd()) m_pollTimer = SetTimer(kPollTimer, kPollPeriod);
}

// One step of the countdown; the timer is set anew for each step. A proposal started with 5 ticks
// is redrawn on the first four (4, 3, 2, 1 left) and committed on the fifth.
void CSchematicWnd::TickAutoLink() {
  KillTimer(kAutoLinkTimer);
  m_autoLinkTimer = 0;
  if (!m_autoLinkOn) return;
  if (--m_autoLinkCount > 0) {
    if (!m_autoLinks.empty()) {
      const RectF r = RoundRectF(GetAutoLinkRect());
      RedrawRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width), static_cast<int>(r.Height), 0, false);
    }
    m_autoLinkTimer = SetTimer(kAutoLinkTimer, kAutoLinkPeriod);
    return;
  }
  CommitAutoLinks();
}

void CSchematicWnd::StartAutoLink(const std::vector<CAutoLinkLine>& lines, int ticks) {
  m_autoLinks = lines;
  m_autoLinkOn = true;
  // A count of zero or less behaves like 1: the links are made at the first tick.
  m_autoLinkCount = std::max(1, ticks);
  // Setting a timer whose id is already in use restarts it, so a new proposal gets its full first
  // period. Without a window nothing counts the proposal down.
  if (GetSafeHwnd()) m_autoLinkTimer = SetTimer(kAutoLinkTimer, kAutoLinkPeriod);
}

void CSchematicWnd::StopAutoLink() {
  if (m_autoLinkTimer && GetSafeHwnd()) KillTimer(kAutoLinkTimer);
  m_autoLinkTimer = 0;
  // The rectangle has to be read before the lines are cleared, as it is computed from them, and
  // the redraw has to come after, when DrawOverlays no longer finds a proposal to draw.
  const bool had = m_autoLinkOn && !m_autoLinks.empty();
  const RectF r = RoundRectF(GetAutoLinkRect());
  m_autoLinkOn = false;
  m_autoLinkCount = 0;
  m_autoLinks.clear();
  m_autoLinkProposals.clear();
  m_autoLinkReplaced = nullptr;
  // The proposal's lines leave the screen.
  if (had) RedrawRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width), static_cast<int>(r.Height), 0, false);
}

RectF CSchematicWnd::GetAutoLinkRect() const {
  if (m_autoLinks.empty()) return RectF();
  // The bounds start from the first point and not from 0, which would stretch the rectangle to the
  // origin of the view.
  float l = m_autoLinks[0].from.X, t = m_autoLinks[0].from.Y, r = l, b = t;
  for (const CAutoLinkLine& line : m_autoLinks)
    for (const PointF& p : {line.from, line.to}) {
      l = std::min(l, p.X);
      t = std::min(t, p.Y);
      r = std::max(r, p.X);
      b = std::max(b, p.Y);
    }
  // The lines' width and their end marks: one zoom unit around.
  const float z = m_view.GetZoom();
  // At zoom 8 a level line from (10, 20) to (40, 20) gives x 2, y 12, width 46, height 16 in view
  // pixels. Without the margin its height would be 0 and RedrawRect would skip it.
  return m_view.ViewToClientRect(RectF(l - z, t - z, r - l + 2 * z, b - t + 2 * z));
}

void CSchematicWnd::OnPaint() {
  // During a gesture in the editor the gesture paints, and the invalid area is painted when it
  // ends; a paint after losing the focus still goes through.
  if (RunMode() == 0 && !m_forcePaint) {
    // The second test compares enumerators as a range, so it depends on the order of the drag
    // modes: a mode inserted between these two also holds back painting.
    const bool gesture = (m_dragMode == kMovingItems && !m_overToolbox) ||
                         (m_dragMode >= kNewLink && m_dragMode <= kMovingPanelItems) || !m_guiCapture.IsEmpty();
    // Returning before a CPaintDC exists leaves the area invalid, so the system goes on asking for
    // the paint until the gesture is over.
    if (gesture) return;
  }
  m_forcePaint = false;
  // Item redraws went to the screen without passing through the buffers; copying the buffers now
  // would bring back the old look of those items.
  if (m_bufferStale) {
    RenderAll();
    m_bufferStale = false;
  }
  CPaintDC dc(this);
  // In a product every paint shows the whole window; in the editor only what was invalid.
  if (RunMode() != 2 && RunMode() != 3 && !CRect(dc.m_ps.rcPaint).IsRectEmpty()) dc.SetShownRect(dc.m_ps.rcPaint);
  Graphics* screen = dc.GetGraphics();
  // As long as the copy does not succeed, the whole window is rendered into the back buffer and
  // the copy is tried again.
  while (!m_backBuffer.DrawTo(screen))
    if (Graphics* back = m_backBuffer.GetCurrentGraphics()) Render(back, nullptr, 0);
}

void CSchematicWnd::OnSetFocus() {
  if (g_focused.load() != this) {
    CSchematicWnd* previous = g_focused.load();
    // The poll for code faults follows the focus: the window that had it stops polling before this
    // one starts.
    if (RunMode() == 0 && previous && previous->GetSafeHwnd()) {
      previous->KillTimer(kPollTimer);
      previous->m_pollTimer = 0;
    }
    g_focused.store(this);
    if (RunMode() == 0 && !m_pollTimer) m_pollTimer = SetTimer(kPollTimer, kPollPeriod);
    StartTimer();
    if (m_toolbox) m_toolbox->RedrawItems();
    // The engine that takes the focus takes the audio devices as well.
    if (RunMode() <= 1) {
      wb::SelectDirectSoundSynth(GetSynth());
      wb::SelectAsioSynth(GetSynth());
    }
  }
}

void CSchematicWnd::OnKillFocus() {
  EndPan();
  // With an action bar button hovered (index other than -1) the proposal survives the loss of
  // focus.
  if (m_hoverActionButton == -1) StopAutoLink();
  m_movedItems.clear();
  // Lets the next OnPaint through even if the drag mode still names a gesture; OnPaint resets it.
  m_forcePaint = true;
  HideInfoPanels();
}

void CSchematicWnd::OnCaptureChanged(HWND gaining) {
  // Capture passing from this window to itself is no loss, so the component keeps the mouse.
  if (gaining == GetSafeHwnd() && gaining) return;
  if (CInst* component = m_guiCapture.GetItem()) {
    // The component that held the mouse hears that it lost it, at the latest pointer point.
    const PointF view = m_view.ClientToView(PointF(static_cast<float>(m_pointerPoint.x), static_cast<float>(m_pointerPoint.y)));
    const float z = m_view.GetZoom();
    CGuiMouseEvent event;
    event.m_kind = CGuiMouseEvent::LeftUpCaptured;
    // Components take positions in grid units: view pixel 96 at zoom 8 is unit 12.
    event.m_x = view.X / z;
    event.m_y = view.Y / z;
    event.m_zoom = z;
    // Cleared before the component is called. If its handler changes the capture again, the nested
    // OnCaptureChanged finds no holder and the event is not sent twice.
    m_guiCapture = CItemHandle();
    component->OnMouse(&event);
  }
  m_captured = false;
}

// An empty handle only forgets the component; the window's own mouse capture stays until it is
// released elsewhere.
void CSchematicWnd::SetGuiCapture(const CItemHandle& item) {
  m_guiCapture = item;
  if (!item.IsEmpty() && GetSafeHwnd()) SetCapture();
}

// The handle names the window under the pointer. For a child such as the rename edit the answer is
// false and the cursor is left alone.
bool CSchematicWnd::OnSetCursor(HWND under) {
  if (under != GetSafeHwnd()) return false;
  ::SetCursor(m_cursor);
  return true;
}

// Turns the scroll bar's codes into a step in grid units, since ScrollBy multiplies nothing here
// for the caller: an 800 pixel wide window at zoom 8 moves 100 units a page.
void CSchematicWnd::OnHScroll(UINT code, UINT position) {
  if (RunMode() != 0) return;
  const float z = m_view.GetZoom();
  const float width = ClientRectF().Width;
  float dx = 0;
  switch (code) {
    case SB_LINELEFT: dx = -1; break;
    case SB_LINERIGHT: dx = 1; break;
    case SB_PAGELEFT: dx = -(width / z); break;
    case SB_PAGERIGHT: dx = width / z; break;
    case SB_THUMBPOSITION:
    // The thumb's position is in pixels, as Repaint sets it, so the step is the distance from the
    // present scroll: thumb at 240, scroll at 160 and zoom 8 give 10 units.
    case SB_THUMBTRACK: dx = (static_cast<float>(position) - m_view.GetScroll().X) / z; break;
    default: break;
  }
  m_view.ScrollBy(m_view.GetScroll(), PointF(dx, 0));
  Repaint(0);
  m_view.Navigation().RefreshPanels(1, true);
}

void CSchematicWnd::OnVScroll(UINT, UINT) {
  // The vertical bar scrolls nothing: the wheel and panning move the view up and down.
}

// Releases only a capture this window holds; an unconditional release would take the mouse from
// another window of the same thread.
void CSchematicWnd::SetViewCapture(bool capture) {
  if (!GetSafeHwnd()) return;
  if (capture)
    SetCapture();
  else if (HasCapture())
    ReleaseCapture();
}

// --- input: the window's side of each handler ---

void CSchematicWnd::OnMouseMove(UINT flags, POINT point) {
  // Windows also sends move messages when the pointer has not moved. Only a real move ends a row
  // of insertions, in which each new item goes below the last one.
  if (point.x != m_pointerPoint.x || point.y != m_pointerPoint.y) m_insertedOnce = false;
  m_prevPointerPoint = m_pointerPoint;
  m_pointerPoint = point;
  // While the rename edit is open the pointer logic waits.
  if (!m_renameEdit.IsOpen()) DispatchMouseMove(point, flags);
}

void CSchematicWnd::OnMButtonUp(UINT flags, POINT point) {
  if (CSynth* synth = GetSynth()) EditorSessionOf(*synth).ReleaseMouseCaptures();
  if (HasCapture()) ReleaseCapture();
  m_prevPointerPoint = m_pointerPoint;
  m_pointerPoint = point;
  // When the middle button resets the view, its press started no pan, so there is none to end
  // here.
  if (!m_middleResetsView) EndPanByRelease();
  DispatchMouseMove(point, flags);
}


bool CSchematicWnd::PreTranslateMessage(MSG* msg) {
  // F10 is a system key: it reaches the key handlers as itself and never opens a menu.
  if ((msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP) && msg->wParam == VK_F10) {
    // The system key messages lie 4 above the plain ones: WM_SYSKEYDOWN 0x104 becomes WM_KEYDOWN
    // 0x100, WM_SYSKEYUP 0x105 becomes WM_KEYUP 0x101. Returning true keeps the original from
    // being dispatched as well.
    SendMessage(msg->message - 4, msg->wParam, msg->lParam);
    return true;
  }
  m_toolTip.RelayEvent(*msg);
  return false;
}

LRESULT CSchematicWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // For mouse messages these are the button and modifier bits; for key messages the same value is
  // the virtual key code.
  const UINT flags = static_cast<UINT>(wParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 0;  // every pixel comes from a buffer
    case WM_MOUSEMOVE:
      OnMouseMove(flags, PointOf(lParam));
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      return 0;
    case WM_MOUSEWHEEL:
      // The high word is the signed wheel distance, hence the cast to short. Unlike the button
      // messages, this one carries the pointer in screen pixels.
      OnMouseWheel(flags & 0xFFFF, static_cast<short>((wParam >> 16) & 0xFFFF), PointOf(lParam));
      return 0;
    case WM_SETCURSOR:
      return OnSetCursor(reinterpret_cast<HWND>(wParam)) ? 1 : 0;
    case WM_CAPTURECHANGED:
      OnCaptureChanged(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(flags, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(flags, PointOf(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(flags, PointOf(lParam));
      return 0;
    case WM_MBUTTONDOWN:
      OnMButtonDown(flags, PointOf(lParam));
      return 0;
    case WM_MBUTTONUP:
      OnMButtonUp(flags, PointOf(lParam));
      return 0;
    case WM_RBUTTONDOWN:
      OnRButtonDown(flags, PointOf(lParam));
      return 0;
    case WM_RBUTTONUP:
      OnRButtonUp(flags, PointOf(lParam));
      return 0;
    case WM_RBUTTONDBLCLK:
      OnRButtonDblClk(flags, PointOf(lParam));
      return 0;
    case WM_KEYDOWN:
      // The low word of lParam is the repeat count, the high word holds the scan code and the key
      // state bits.
      OnKeyDown(flags, static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>((lParam >> 16) & 0xFFFF));
      return 0;
    case WM_KEYUP:
      OnKeyUp(flags, static_cast<UINT>(lParam & 0xFFFF), static_cast<UINT>((lParam >> 16) & 0xFFFF));
      return 0;
    case WM_HSCROLL:
      OnHScroll(flags & 0xFFFF, (flags >> 16) & 0xFFFF);
      return 0;
    case WM_VSCROLL:
      OnVScroll(flags & 0xFFFF, (flags >> 16) & 0xFFFF);
      return 0;
    case WM_NOTIFY: {
      LRESULT result = 0;
      return OnNotify(wParam, lParam, &result) ? result : CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_COMMAND:
      // The link commands are recognised by range, so their ids must stay contiguous between these
      // two; other commands go to the base class.
      if ((wParam & 0xFFFF) >= kCmdAddLinkPoint && (wParam & 0xFFFF) <= kCmdToggleLinkTriggers) {
        OnLinkCommand(static_cast<UINT>(wParam & 0xFFFF));
        return 0;
      }
      return CWnd::WindowProc(message, wParam, lParam);
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// --- painting ---

void CSchematicWnd::Render(Graphics* g, const RectF* clip, int drawFlag) {
  if (!g) return;
  // A window that is being painted needs its queued redraws served, so painting brings a stopped
  // flush timer back.
  if (!m_flushTimer) StartTimer();
  // Repaint, RenderAll and RedrawRect already hold this lock when they call Render, so it has to
  // be one that the same thread can take again.
  CSingleLock lock = PaintLock(GetSynth());
  const RectF client = ClientRectF();
  // While a snapshot exists it replaces the whole picture: no static picture, selection or
  // overlays are drawn.
  if (m_panSnapshot) {
    DrawPanSnapshot(g, client);
    return;
  }
  const RectF area = clip ? *clip : client;
  const CIntRect intArea = ToIntRect(area);
  // While items move (outside the toolbox), a link or a band is dragged, the static picture is the
  // one of the gesture's start.
  const bool frozen = (m_dragMode >= kMovingItems && m_dragMode <= kPanelRubberBand) &&
                      !(m_dragMode == kMovingItems && m_overToolbox);
  // One attempt at the copy and no repainting: painting the module now would show the moved items
  // in the static picture as well as under the pointer.
  if (frozen) {
    m_schematicBuffer.DrawTo(g, &intArea);
  } else {
    while (!m_schematicBuffer.DrawTo(g, &intArea)) {
      if (Graphics* picture = m_schematicBuffer.GetCurrentGraphics()) {
        // The whole client area is painted although only a part may be wanted, because the buffer
        // is kept and later calls copy other parts from it.
        m_view.Painter().PaintRect(picture, client, drawFlag);
        picture->Flush();
      }
    }
  }
  // The clip set next must not outlast this call: the graphics belongs to a buffer that is used
  // again. Every path from here on reaches the Restore below.
  const GraphicsState state = g->Save();
  g->SetClip(area);
  if (m_dragMode == kRubberBand) {
    // During a rubber band m_movedItems holds the items caught so far. The static picture is
    // frozen, so they are painted over it again here.
    std::vector<CInst*> banded;
    for (const CItemHandle& h : m_movedItems) banded.push_back(h.GetItem());
    m_view.Painter().PaintItemsOnly(g, banded, drawFlag);
  }
  // The highlight of the action bar's "gray out" button over selected components.
  const bool grayOut = HasArea(m_hoverRect) && m_hoverActionButton == 3 &&
                       std::any_of(m_view.GetSelection().begin(), m_view.GetSelection().end(),
                                   [](const CItemHandle& h) { return !h.IsModule(); });
  m_view.Painter().PaintSelectionOverlay(g, area, drawFlag, m_dragMode == kRubberBand, m_dragMode != kMovingItems,
                                         grayOut);
  if (RunMode() == 0) DrawOverlays(g);
  g->Restore(state);
  g->Flush();
}

// Draws one picture for the running gesture. Without one, the connector's readout wins over the
// link's, and that over the edit mark; proposed links are added on top in either case.
void CSchematicWnd::DrawOverlays(Graphics* g) {
  switch (m_dragMode) {
    case kNewLink: DrawOverlay(g, Overlay::kNewLink); break;
    case kMovingLinkPoint: DrawOverlay(g, Overlay::kLinkPoints); break;
    case kRubberBand: DrawOverlay(g, Overlay::kRubberBand); break;
    case kPanelRubberBand: DrawOverlay(g, Overlay::kPanelRubberBand); break;
    // Picking a sync target shows no overlay, which also suppresses the hover readouts of the
    // default case.
    case kSyncPick: break;
    default:
      if (m_showConnectorInfo)
        DrawOverlay(g, Overlay::kConnectorInfo);
      else if (m_showLinkInfo)
        DrawOverlay(g, Overlay::kLinkInfo);
      else if (m_showEditMark)
        DrawOverlay(g, Overlay::kEditMark);
      break;
  }
  if (m_autoLinkOn && !m_autoLinks.empty()) DrawOverlay(g, Overlay::kAutoLinks);
}

void CSchematicWnd::DrawPanSnapshot(Graphics* g, const RectF& client) {
  if (!g) return;
  SolidBrush outside(GetSchematicStyle(StyleIds::ColorNonGridBackground).GetColour());
  g->FillRectangle(&outside, client);
  if (!m_panSnapshot) return;
  // The part of the view (view pixels) that both the window and the snapshot show.
  const PointF s = m_view.GetScroll(), o = m_panSnapshotOrigin;
  const float w = static_cast<float>(m_panSnapshot->GetWidth()), h = static_cast<float>(m_panSnapshot->GetHeight());
  // With the snapshot's origin at 0 and its width 1000, a scroll of 600 in an 800 wide window
  // gives sx 600 and width 400: drawn at client x 0 from snapshot x 600. A scroll of -100 gives sx
  // 0 and width 700, drawn at client x 100.
  const float sx = std::max(o.X, s.X), width = std::min(s.X + client.Width, o.X + w) - sx;
  if (width <= REAL_EPSILON) return;
  const float sy = std::max(o.Y, s.Y), height = std::min(s.Y + client.Height, o.Y + h) - sy;
  if (height <= REAL_EPSILON) return;
  g->DrawImage(m_panSnapshot.get(), RectF(sx - s.X, sy - s.Y, width, height), sx - o.X, sy - o.Y, width, height,
               UnitPixel);
}

void CSchematicWnd::Repaint(int drawFlag) {
  CSynth* synth = GetSynth();
  if (!synth || !GetSafeHwnd()) return;
  if (!OnUiThread()) {
    // Painting belongs to the UI thread: the whole-window redraw is queued for the 10 ms timer.
    synth->Redraws().QueueRedraw(nullptr, RectF(), false);
    return;
  }
  CSingleLock lock(&synth->Redraws().GetPaintLock(), TRUE);
  // Panning only shifts the snapshot, so the buffers are kept and the back buffer is drawn over;
  // otherwise both are dropped and everything is painted afresh.
  if (m_panSnapshot) {
    const RectF client = ClientRectF();
    Graphics* back = m_backBuffer.GetCurrentGraphics();
    if (HasArea(client) && back) {
      Render(back, &client, 0);
      CClientDC dc(this);
      m_backBuffer.DrawTo(dc.GetGraphics());
    }
  } else {
    m_backBuffer.Release();
    m_schematicBuffer.Release();
    CClientDC dc(this);
    while (!m_backBuffer.DrawTo(dc.GetGraphics()))
      if (Graphics* back = m_backBuffer.GetCurrentGraphics()) Render(back, nullptr, drawFlag);
  }
  m_bufferStale = false;
  const PointF scroll = m_view.GetScroll();
  // The bars hold the scroll in pixels, which OnHScroll relies on when it reads the thumb's
  // position.
  SetScrollPos(SB_HORZ, static_cast<int>(scroll.X), true);
  SetScrollPos(SB_VERT, static_cast<int>(scroll.Y), true);
}

void CSchematicWnd::RenderAll() {
  CSingleLock lock = PaintLock(GetSynth());
  // Both buffers go: a kept static picture would be copied into the new back buffer unchanged.
  // m_bufferStale is left to the caller, and OnPaint clears it.
  m_backBuffer.Release();
  m_schematicBuffer.Release();
  if (Graphics* back = m_backBuffer.GetGraphics()) Render(back, nullptr, 0);
}

void CSchematicWnd::RedrawRect(int x, int y, int width, int height, int drawFlag, bool schematic) {
  if (width == 0 || height == 0 || !GetSafeHwnd()) return;
  // A negative size names the same rectangle from its other side: x 50 with width -20 becomes x 30
  // with width 20.
  if (width < 0) {
    x += width;
    width = -width;
  }
  if (height < 0) {
    y += height;
    height = -height;
  }
  CSingleLock lock = PaintLock(GetSynth());
  const RectF area(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));
  Graphics* back = m_backBuffer.GetCurrentGraphics();
  if (!back) return;
  if (schematic) {
    // Painted under a clip so that the rest of the static picture stays as it is. Without
    // `schematic`, Render copies the old static picture and only the selection and overlays are
    // drawn anew.
    if (Graphics* picture = m_schematicBuffer.GetCurrentGraphics()) {
      const GraphicsState state = picture->Save();
      picture->SetClip(area);
      m_view.Painter().PaintRect(picture, area, drawFlag);
      picture->Restore(state);
    }
  }
  Render(back, &area, drawFlag);
  CClientDC dc(this);
  dc.SetShownRect(RECT{x, y, x + width, y + height});
  const CIntRect intArea{x, y, width, height};
  m_backBuffer.DrawTo(dc.GetGraphics(), &intArea);
}

void CSchematicWnd::RedrawSelectionArea(int drawFlag) {
  const RectF selection = RoundRectF(m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(true)));
  const RectF r = UnionOfAreas(selection, RoundRectF(GetAutoLinkRect()));
  RedrawRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width), static_cast<int>(r.Height), drawFlag, false);
}

void CSchematicWnd::RedrawEditMark() {
  if (m_editItem.IsEmpty()) return;
  const float z = m_view.GetZoom();
  const RectF label = m_editConnectorIndex == -1 ? m_editItem.GetLabelEditRect(z)
                                                 : m_view.GetLongLabelRect(m_editItem, m_editConnectorIndex);
  const RectF client = m_view.ViewToClientRect(label);
  const RectF r = RoundRectF(RectF(client.X - z, client.Y - z, client.Width + 2 * z, client.Height + 2 * z));
  RedrawRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.Width), static_cast<int>(r.Height), 0, false);
}

void CSchematicWnd::GetItemRectInPixels(RectF& rect, bool withLinks) const {
  rect = m_view.ViewToClientRect(m_view.GetSelectionRedrawRect(withLinks));
}

// Paints one item into a bitmap of its own and copies that to the screen in one go, which avoids
// flicker. Neither buffer learns of the change, so RedrawItem and RedrawItemRect set m_bufferStale
// afterwards.
void CSchematicWnd::PaintItemArea(CInst* item, const RectF& client, const RectF* clip) {
  const int w = static_cast<int>(client.Width), h = static_cast<int>(client.Height);
  if (w <= 0 || h <= 0) return;
  Bitmap bitmap(w, h, PixelFormat32bppPARGB);
  {
    Graphics g(&bitmap);
    // Moves the area's corner to the bitmap's origin, so the painter can go on using client
    // coordinates.
    g.TranslateTransform(-client.X, -client.Y);
    m_view.Painter().PaintItem(&g, client, item);
    // The overlays are drawn into the bitmap too; otherwise the copy would wipe out the part of
    // them that lies over the item.
    if (RunMode() == 0) DrawOverlays(&g);
    g.Flush();
  }
  CClientDC dc(this);
  Graphics* screen = dc.GetGraphics();
  if (!screen) return;
  const RectF shown = clip ? *clip : client;
  dc.SetShownRect(ToRECT(shown));
  screen->SetClip(shown);
  screen->DrawImage(&bitmap, client.X, client.Y);
  screen->ResetClip();
}

// True tells the caller to stop: there is nothing to paint, painting is blocked, or the item has
// been queued. Unguarded callers (RedrawItemWithMarks) paint even while painting is blocked.
bool CSchematicWnd::DeferItemRedraw(CInst* item, bool guarded) {
  if (!item || !GetSafeHwnd() || (guarded && (IsPaintingBlocked()))) return true;
  if (OnUiThread()) return false;
  // Painting belongs to the UI thread: the item is queued for the 10 ms timer.
  if (CSynth* synth = GetSynth()) synth->Redraws().QueueRedraw(item, RectF(), false);
  return true;
}

void CSchematicWnd::RedrawItem(CInst* item) {
  if (DeferItemRedraw(item, true)) return;
  const float z = m_view.GetZoom();
  const CItemHandle handle(item);
  const RectF r = handle.GetRect(z);
  // At zoom 8 the margin is 2 pixels on each side, with 4 more at the right, and an item with
  // editable connectors gets 34 more pixels below.
  const float d = z * 0.25f;
  const float extra = handle.Connectors().HasEditableConnectors() ? 4.25f * z : 0.0f;
  const RectF client =
      RoundRectF(m_view.ViewToClientRect(RectF(r.X - d, r.Y - d, r.Width + 2 * d + z * 0.5f, r.Height + 2 * d + extra)));
  PaintItemArea(item, client, nullptr);
  m_bufferStale = true;
}

void CSchematicWnd::RedrawItemRect(CInst* item, const CPixelRect& rect) {
  if (DeferItemRedraw(item, true)) return;
  const float z = m_view.GetZoom();
  // An eighth of a grid unit, truncated, but at least one pixel: zoom 4 and zoom 8 give 1, zoom 20
  // gives 2.
  const int grow = std::max(1, static_cast<int>(z * 0.125f));
  m_lastItemRect = CPixelRect{rect.left - grow, rect.top - grow, rect.right + grow, rect.bottom + grow};
  const RectF grown(static_cast<float>(m_lastItemRect.left), static_cast<float>(m_lastItemRect.top),
                    static_cast<float>(m_lastItemRect.right - m_lastItemRect.left),
                    static_cast<float>(m_lastItemRect.bottom - m_lastItemRect.top));
  // Cut to the item's own rectangle, so a component that reports a larger area cannot paint over
  // its surroundings.
  const RectF area = IntersectionOf(grown, m_view.ViewToClientRect(CItemHandle(item).GetRect(z)));
  if (area.Width <= 0 || area.Height <= 0) return;
  PaintItemArea(item, area, &area);
  m_bufferStale = true;
}

// Redraws only the two sides of an item, where its connectors and their marks are, and leaves its
// middle alone. At zoom 8 the left strip is 20 pixels wide and the right one 24, before long
// labels are added.
void CSchematicWnd::RedrawItemWithMarks(CInst* item, int extraWidth) {
  if (DeferItemRedraw(item, false)) return;
  const float z = m_view.GetZoom();
  const CItemHandle handle(item);
  const RectF r = handle.GetRect(z);
  const float d = z * 0.25f;
  RectF left(r.X - d, r.Y - d, 2 * z + 2 * d, r.Height + 2 * d);
  RectF right(r.GetRight() - 2 * z - d, r.Y - d, 2 * z + 2 * d + z * 0.5f, r.Height + 2 * d);
  // A single selected item's long labels stand beside it.
  if (m_view.GetSelection().size() == 1 && m_view.GetSelection().front() == handle) {
    left = UnionOfAreas(left, m_view.GetInputLongLabelsRect(handle));
    right = UnionOfAreas(right, m_view.GetOutputLongLabelsRect(handle));
  }
  left = m_view.ViewToClientRect(left);
  right = m_view.ViewToClientRect(right);
  // extraWidth is only a switch. Each strip becomes 25 units wide measured from its inner edge
  // (200 pixels at zoom 8) and is cut at the window's edge.
  if (extraWidth) {
    const float wide = 25 * z;
    const float leftEdge = std::max(0.0f, left.GetRight() - wide);
    left = RectF(leftEdge, left.Y, left.GetRight() - leftEdge, left.Height);
    const float rightEdge = std::min(ClientRectF().Width, right.X + wide);
    right = RectF(right.X, right.Y, rightEdge - right.X, right.Height);
  }
  for (const RectF& strip : {RoundRectF(left), RoundRectF(right)}) {
    const int w = static_cast<int>(strip.Width), h = static_cast<int>(strip.Height);
    if (w <= 0 || h <= 0) continue;
    Bitmap bitmap(w, h, PixelFormat32bppPARGB);
    {
      Graphics g(&bitmap);
      g.TranslateTransform(-strip.X, -strip.Y);
      m_view.Painter().PaintWithSelection(&g, strip);
      g.Flush();
    }
    CClientDC dc(this);
    dc.SetShownRect(ToRECT(strip));
    if (Graphics* screen = dc.GetGraphics()) screen->DrawImage(&bitmap, strip.X, strip.Y);
  }
}

void CSchematicWnd::ShowFrame(const RectF& frame, float zoom) {
  // The zoom is set before the scroll because the frame's corner is in view pixels, which depend
  // on it. It is a whole number of at least 1: 0.4 gives 1, 7.6 gives 8.
  if (CInstCustom* module = m_view.GetOpenModule()) module->SetViewZoom(std::max(1.0f, std::round(zoom)));
  m_view.ScrollTo(PointF(frame.X, frame.Y), false);
  // The window keeps its place (in the edit command's panels, the view's place beside them).
  RECT place;
  GetWindowRect(&place);
  MoveWindow(place.left, place.top, static_cast<int>(frame.Width), static_cast<int>(frame.Height));
  m_schematicBuffer.Release();
  m_bufferStale = true;
}

// --- panning, info panels, edit mark ---

void CSchematicWnd::BeginPan(int modeBefore) {
  // A second call during a pan is ignored. Otherwise kPanning could be stored as the mode to
  // return to, and EndPan would not get out of it.
  if (m_dragMode == kPanning) return;
  m_modeBeforePan = modeBefore;
  m_panStartScroll = m_view.GetScroll();
  m_panPressPoint = m_pointerPoint;
  m_dragMode = kPanning;
}

// May be called without a pan under way, as OnKillFocus does; another gesture's drag mode is then
// left untouched.
void CSchematicWnd::EndPan() {
  const bool hadSnapshot = m_panSnapshot != nullptr;
  m_panSnapshot.reset();
  if (m_dragMode == kPanning) m_dragMode = m_modeBeforePan;
  m_modeBeforePan = kIdle;
  // The view shows the module itself again.
  if (hadSnapshot) m_bufferStale = true;
}

// Going from one link straight to another keeps the phase, so the readout does not start over;
// null resets it.
void CSchematicWnd::ShowLinkInfo(CLink* link) {
  m_hoverLink = link;
  m_showLinkInfo = link != nullptr;
  if (!link) m_linkInfoPhase = 0;
}

// An empty item forces the index to -1, so m_showConnectorInfo is never set without an item to
// read from.
void CSchematicWnd::ShowConnectorInfo(const CItemHandle& item, int connector) {
  m_hoverConnectorItem = item;
  m_hoverConnector = item.IsEmpty() ? -1 : connector;
  m_showConnectorInfo = m_hoverConnector >= 0;
  if (!m_showConnectorInfo) m_connectorInfoPhase = 0;
}

void CSchematicWnd::HideLinkInfo() {
  // Read before the flag is cleared, since GetHoverLinkRect is empty once the readout is off. The
  // hovered link itself is kept, unlike in HideInfoPanels.
  const RectF shown = GetHoverLinkRect();
  m_linkInfoPhase = 0;
  m_showLinkInfo = false;
  RedrawClientArea(shown);
}

// Changes the state only; what is on the screen goes with the next repaint.
void CSchematicWnd::HideInfoPanels() {
  m_linkInfoPhase = 0;
  m_showLinkInfo = false;
  m_hoverLink = nullptr;
  m_hoverConnectorItem = CItemHandle();
  m_hoverConnector = -1;
  m_showConnectorInfo = false;
  m_connectorInfoPhase = 0;
}

RectF CSchematicWnd::GetHoverLinkRect() const {
  if (!m_showLinkInfo || !m_hoverLink) return RectF();
  const RectF bounds = m_view.GetLinkBounds(m_hoverLink);
  // A straight level or upright link has a flat box, grown below.
  if (bounds.Width <= 0 && bounds.Height <= 0) return RectF();
  // One zoom unit of room around the link's bounds, and the readout's area beside it.
  const float z = m_view.GetZoom();
  const RectF link = m_view.ViewToClientRect(RectF(bounds.X - z, bounds.Y - z, bounds.Width + 2 * z, bounds.Height + 2 * z));
  return UnionOfAreas(link, GetLinkPanelRect());
}

// The item is remembered even when the mark is not shown, so BeginRename can still open on it.
void CSchematicWnd::SetEditMark(const CItemHandle& item, int connector, bool shown) {
  m_editItem = item;
  m_editConnectorIndex = item.IsEmpty() ? -1 : connector;
  m_showEditMark = shown && !item.IsEmpty();
}

// --- renaming ---

bool CSchematicWnd::BeginRename() {
  if (m_renameEdit.IsOpen() || m_editItem.IsEmpty() || !GetSafeHwnd()) return false;
  const float z = m_view.GetZoom();
  // One pixel up to zoom 8, then an eighth of the zoom (2 at zoom 16), so the insets grow with the
  // label.
  const float c = std::max(z / 8, 1.0f);
  RectF r;
  ARGB back = 0, fore = 0;
  if (m_editConnectorIndex == -1) {
    const RectF label = m_editItem.GetLabelEditRect(z);
    const float inset = 0.23f * z + c - 1;
    r = RectF(label.X + 0.3f * z, label.Y + inset + (c - 1), label.Width - 0.6f * z, label.Height - 2 * inset);
    back = GetSchematicStyle(StyleIds::ColorCaptionActiveBackground).GetColour();
    fore = GetSchematicStyle(StyleIds::ColorCaptionActiveText).GetColour();
  } else {
    // Long labels stand beside a selected item, so the item is selected and painted before the
    // edit is placed over its label.
    if (!m_view.IsSelected(m_editItem)) {
      m_view.SetSelected(m_editItem, true);
      Repaint(0);
    }
    const RectF label = m_view.GetLongLabelRect(m_editItem, m_editConnectorIndex);
    const float h = label.Height;
    const bool input = m_editItem.Connectors().IsInputIndex(m_editConnectorIndex);
    const float inset = c + 0.2f * z - 1;
    // The edit leaves room at the label's outer or inner end depending on its side. For a label 26
    // pixels high an input's text starts 8 pixels in and loses 8 in width.
    const float x = input ? label.X + h / 3.25f : label.X + h / 8;
    const float width = input ? label.Width - h / 3.25f : label.Width - h / 3;
    r = RectF(x, label.Y + inset + (std::max(1.0f, 8 / z) - 1), width, label.Height - 2 * inset);
    back = GetSchematicStyle(StyleIds::ColorConnectorLongLabelActiveBackground).GetColour();
    fore = GetSchematicStyle(StyleIds::ColorConnectorLongLabelActiveText).GetColour();
  }
  m_showEditMark = true;
  const RectF client = RoundRectF(m_view.ViewToClientRect(r));
  // A module input's or output's label and long label are edited as one text: the label, a
  // backslash and "n", then the long label.
  const CString text = m_editConnectorIndex == -1 ? m_editItem.GetEditLabel()
                                                  : m_editItem.Connectors().GetConnectorLabel(m_editConnectorIndex);
  if (!m_renameEdit.Open(this, ToRECT(client), text, back, fore)) return false;
  RedrawEditMark();
  return true;
}

void CSchematicWnd::OnEditChanged(const CString&) {}

void CSchematicWnd::OnEditFinished(const CString&, const CString& finalText, bool tabbed, bool) {
  // Copied because ExecuteAction and the steps below change the members. An item that has been
  // forgotten in the meantime leaves an empty handle, and nothing is renamed.
  const CItemHandle edited = m_editItem;
  const int connector = m_editConnectorIndex;
  if (edited.IsEmpty()) return;
  if (connector == -1) {
    // Against the text the edit started from, so that a label left as it was renames nothing.
    if (finalText != edited.GetEditLabel()) ExecuteAction(new CSchematicActionRenameItem(&m_view, edited, finalText));
    m_editItem = CItemHandle();
    if (!tabbed) {
      m_showEditMark = false;
      Repaint(0);
      return;
    }
    m_guiCapture = CItemHandle();
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    m_editItem = shift ? m_view.GetPreviousItem(edited) : m_view.GetNextItem(edited);
  } else {
    if (finalText != edited.Connectors().GetConnectorLabel(connector))
      ExecuteAction(new CSchematicActionRenameConnector(&m_view, edited, connector, finalText));
    // Put back from the copy, so that moving on to the next connector does not depend on what the
    // edit left here.
    m_editItem = edited;
    m_guiCapture = CItemHandle();
    if (!tabbed) {
      m_editConnectorIndex = -1;
      m_showEditMark = false;
      Repaint(0);
      return;
    }
    const int n = edited.Connectors().GetConnectorCount();
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Wraps at both ends: with 4 connectors Tab goes from 3 to 0 and Shift+Tab from 0 to 3.
    m_editConnectorIndex = shift ? (connector == 0 ? n : connector) - 1 : (connector + 1 == n ? 0 : connector + 1);
  }
  Repaint(0);
  // Tab found no further item, so the chain of renames ends here.
  if (m_editItem.IsEmpty()) {
    m_showEditMark = false;
    return;
  }
  // BeginRename refuses while an edit is open, so the edit that just finished must already count
  // as closed when it calls this handler.
  BeginRename();
}

// --- other services ---

int CSchematicWnd::TrackContextMenu(POINT client, const CMenu& menu) {
  m_captured = false;
  // Forgotten before the release: OnCaptureChanged then finds no component and sends it no
  // button-up event.
  m_guiCapture = CItemHandle();
  if (HasCapture()) ReleaseCapture();
  // The press that opened the menu ends with it, the components' captures too (the release is
  // the menu's): a capture left marked would answer the next press on the panel in place of the
  // element under the pointer.
  if (CSynth* synth = GetSynth()) EditorSessionOf(*synth).ReleaseMouseCaptures();
  ClientToScreen(&client);
  // The mark stays until the next left press, which repaints what the menu covered.
  m_menuOpen = true;
  const UINT chosen = menu.Track(client, this);
  // The menu took the press that closed it (or chose an entry); the release of that press is
  // the menu's too and ends nothing here: a button-up before the window's next press is ignored.
  m_ignoreNextUp = true;
  return static_cast<int>(chosen);
}

void CSchematicWnd::ResetHover() {
  if (m_dragMode == kSyncPick) m_dragMode = kIdle;
  m_syncSource = CItemHandle();
}

// Goes past OnMouseMove on purpose of its effect: m_pointerPoint and m_insertedOnce stay as they
// are, so a row of insertions is not broken. Only Ctrl and Shift are reported, no mouse buttons.
void CSchematicWnd::ResendMouseMove() {
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(&at);
  UINT flags = 0;
  if (GetKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
  if (GetKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
  DispatchMouseMove(at, flags);
}

bool CSchematicWnd::IsPointOverToolbox(POINT client) const {
  if (!m_toolbox) return false;
  // The toolbox is asked in screen pixels, as it is a window with its own client area.
  ClientToScreen(&client);
  return m_toolbox->IsOverItems(client);
}

std::unique_ptr<ISchematicWindow> CreateSchematicWindow() { return std::make_unique<CSchematicWnd>(); }
