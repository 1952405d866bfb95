/*
 * Keeps the program's windows as records in one map, keyed by handle, and turns CWnd calls and
 * loop messages into work on them. A posted message comes from its loop to DispatchWindowMessage,
 * which tracks key and pointer state and passes it to the owner's WindowProc. Painting starts in
 * InvalidateRect, which gathers an area and posts WM_PAINT; a CPaintDC then draws into the
 * record's pixels and presents them when it is destroyed. One mutex guards the records and
 * globals. It is not recursive, so code copies what it needs and unlocks before it calls a window
 * procedure or the back end.
 */
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

// The live part of a window. A handle is a number that is never used again, so a message
// that outlives its window finds nothing instead of another window.
struct WindowRecord {
  // Not owned: the CWnd belongs to its creator, and its destructor removes this record through
  // DestroyWindow.
  CWnd* owner = nullptr;
  // The loop of the thread that called Create; SendMessage runs the window procedure there,
  // whichever thread asks.
  wb::CMessageLoop* loop = nullptr;
  // May name a window that is already gone, so code that climbs the tree looks the parent up with
  // Find and stops where nothing is found.
  HWND parent = nullptr;
  // The native id of our parent window, or the id of a foreign host window when there is no parent
  // of ours; 0 for a top-level window.
  std::uintptr_t nativeParent = 0;
  std::uintptr_t nativeId = 0;
  RECT rect;  // in the parent's client pixels (a top-level window's: the screen's)
  // Where the client area's origin lies on the screen, as the desktop last reported it, for a
  // window without a parent of ours (a window manager's frame, a host's window around it);
  // until a report, the window counts its rectangle's origin as the screen's (headless).
  POINT screen;
  // True once OnNativeMoved has stored a reported `screen`; SetParent clears it, because the old
  // report says nothing about the new place.
  bool placed = false;
  bool visible = false;
  // Width times height premultiplied ARGB values, row by row without padding. ResizeSurface keeps
  // the count in step with `rect`.
  std::vector<std::uint32_t> pixels;
  // The client area still to be painted, as one bounding rectangle; CPaintDC takes it and empties
  // it.
  RECT invalid;
  // True while a WM_PAINT waits in the queue, so that many invalidations post only one.
  bool paintPosted = false;
  // The ids set through CWnd::SetTimer, kept so that DestroyWindow can stop them in the loop.
  std::set<UINT_PTR> timers;
  // Indexed directly by SB_HORZ and SB_VERT, so the bar must be checked before use.
  int scroll[2] = {0, 0};
  CFrameStyle style;
  bool styled = false;  // a top-level window whose frame was set: a fixed frame holds its size
  bool disabled = false;
  std::string title;
  bool fullScreen = false;
  RECT restored;  // the place and size before full screen
};

std::mutex g_windowMutex;
// Handles are given out in rising order and the map is sorted by them, so a walk meets windows in
// the order they were made. WindowFromPoint and CaptureScreenArea use that as the stacking order,
// later windows on top.
std::map<HWND, WindowRecord> g_windows;
// Starts at 1 so that no window gets the null handle, which stands for no window throughout.
std::uintptr_t g_nextHandle = 1;
// Focus and capture are held as handles, not pointers; DestroyWindow clears them when their window
// goes.
HWND g_focus = nullptr;
HWND g_capture = nullptr;
std::vector<wb::PreDispatchHook> g_preDispatchHooks;
wb::MessageHook g_messageHook = nullptr;
wb::KeyboardHook g_keyboardHook = nullptr;
HCURSOR g_cursor = 0;
// The pointer counts as shown while this is 0 or more.
int g_cursorCount = 0;
// Indexed by virtual-key code; the high bit 0x80 is set while the key is down.
BYTE g_keys[256] = {};
// The last known pointer place in screen pixels, the answer of GetCursorPos when the back end
// cannot be asked.
POINT g_cursorPos;
std::unique_ptr<wb::IWindowBackend> g_backend;
// The desktop of a back end without screens.
constexpr LONG kHeadlessScreenWidth = 1280, kHeadlessScreenHeight = 1024;

// The caller must hold g_windowMutex and may use the pointer only while it does, since another
// thread could erase the record afterwards.
WindowRecord* Find(HWND hwnd) {
  const auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : &it->second;
}

// The surface points into the record's own pixels and does not copy them, so it holds only until
// the next ResizeSurface or the end of the record. An empty window gets a null pointer.
wb::CWindowSurface SurfaceOf(WindowRecord& r) {
  return {r.rect.right - r.rect.left, r.rect.bottom - r.rect.top, r.pixels.empty() ? nullptr : r.pixels.data()};
}

// The screen position of the client origin of a window without a parent of ours.
POINT OuterOrigin(const WindowRecord& r) { return r.placed ? r.screen : POINT{r.rect.left, r.rect.top}; }

// Discards the old picture and fills the new one with opaque black, so the window has to be
// painted again afterwards. A negative extent counts as 0, which keeps the cast to size_t from
// giving a huge size.
void ResizeSurface(WindowRecord& r) {
  const size_t w = static_cast<size_t>(std::max<LONG>(0, r.rect.right - r.rect.left));
  const size_t h = static_cast<size_t>(std::max<LONG>(0, r.rect.bottom - r.rect.top));
  r.pixels.assign(w * h, 0xFF000000u);
}

}  // namespace

// Takes the larger of the near edges and the smaller of the far ones. Rectangles that only touch
// do not overlap: spans 0..10 and 10..20 give left = right = 10, which is empty, so the result is
// reset to zeros and the answer is false.
bool CRect::IntersectRect(const RECT& a, const RECT& b) {
  left = std::max(a.left, b.left);
  top = std::max(a.top, b.top);
  right = std::min(a.right, b.right);
  bottom = std::min(a.bottom, b.bottom);
  if (IsRectEmpty()) {
    *this = CRect();
    return false;
  }
  return true;
}

// An empty rectangle adds nothing, wherever it lies. Without these cases, joining the empty
// (0,0,0,0) with (50,50,60,60) would give (0,0,60,60) and InvalidateRect would mark far too much.
void CRect::UnionRect(const RECT& a, const RECT& b) {
  const CRect ca(a), cb(b);
  if (ca.IsRectEmpty()) {
    *this = cb;
    return;
  }
  if (cb.IsRectEmpty()) {
    *this = ca;
    return;
  }
  *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
}

// The loops' window dispatcher: a message reaches its window only while the window lives.
LRESULT DispatchWindowMessage(const MSG& posted) {
  // The hooks are copied under the lock and called after it is released, so they may use the
  // window functions themselves.
  wb::MessageHook messageHook = nullptr;
  wb::KeyboardHook keyboardHook = nullptr;
  {
    std::lock_guard lock(g_windowMutex);
    messageHook = g_messageHook;
    keyboardHook = g_keyboardHook;
  }
  MSG msg = posted;
  if ((msg.message >= WM_KEYDOWN && msg.message <= WM_SYSKEYUP) || msg.message == WM_CHAR) {
    // A key goes to the window that has the focus when it is dispatched, where that window lies
    // inside the one the key was sent to: a key typed at once after the click that gave a child
    // window the focus (a code editor opened in place) reached the desktop's window before the
    // focus had moved there.
    std::lock_guard lock(g_windowMutex);
    // Climbs from the focused window towards the root; the key is redirected only if msg.hwnd
    // turns up among the ancestors. A focus elsewhere leaves the message as it was sent.
    for (const WindowRecord* r = Find(g_focus); r && g_focus != msg.hwnd; r = Find(r->parent))
      if (r->parent == msg.hwnd) {
        msg.hwnd = g_focus;
        break;
      }
  }
  if (messageHook) messageHook(msg);
  // A keyboard hook that answers true swallows the key here, before g_keys is updated, so
  // GetKeyState does not see it.
  if (keyboardHook && msg.message >= WM_KEYDOWN && msg.message <= WM_SYSKEYUP && keyboardHook(msg)) return 0;
  std::vector<wb::PreDispatchHook> hooks;
  bool disabled = false;
  {
    std::lock_guard lock(g_windowMutex);
    // The list is copied, so a hook may add or remove hooks while it runs; a change takes effect
    // with the next message.
    hooks = g_preDispatchHooks;
    // A window counts as disabled when it or any ancestor is, so disabling a dialog's parent also
    // shuts off the parent's children.
    for (const WindowRecord* r = Find(msg.hwnd); r; r = Find(r->parent)) disabled = disabled || r->disabled;
  }
  for (const wb::PreDispatchHook hook : hooks) hook(msg);
  // Looked up only after the hooks have run, since one of them may have destroyed the window.
  CWnd* owner = FromHandle(msg.hwnd);
  if (!owner) return 0;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
      std::lock_guard lock(g_windowMutex);
      // Stored before the window sees the message, so a handler that calls GetKeyState finds this
      // key already counted.
      g_keys[msg.wParam & 0xFF] = down ? 0x80 : 0;
      // Both Alt keys arrive as VK_MENU; the extended bit tells the right one, so the state of
      // that side is kept as well.
      if (msg.wParam == VK_MENU) g_keys[(msg.lParam & KF_EXTENDED_BIT) ? VK_RMENU : VK_LMENU] = down ? 0x80 : 0;
      break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // The message holds client coordinates, which may be negative while the pointer is captured
      // outside the window; the pointer place is kept in screen pixels.
      POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      owner->ClientToScreen(&at);
      std::lock_guard lock(g_windowMutex);
      g_cursorPos = at;
      break;
    }
    default:
      break;
  }
  // A disabled window hears no input (its key and pointer state is kept all the same).
  const bool input = (msg.message >= WM_KEYDOWN && msg.message <= WM_SYSKEYUP) ||
                     (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MOUSEWHEEL);
  if (disabled && input) return 0;
  // PreTranslateMessage gets a copy, so what it writes there does not change the message that is
  // dispatched below.
  MSG copy = msg;
  if (owner->PreTranslateMessage(&copy)) return 1;
  // As on Windows, the window under a moving pointer chooses the cursor first.
  if (msg.message == WM_MOUSEMOVE)
    owner->WindowProc(WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd), HTCLIENT | (LPARAM{WM_MOUSEMOVE} << 16));
  // Cleared before the paint handler runs, so an invalidation made while painting posts a new
  // WM_PAINT and is not lost.
  if (msg.message == WM_PAINT) {
    std::lock_guard lock(g_windowMutex);
    if (WindowRecord* r = Find(msg.hwnd)) r->paintPosted = false;
  }
  return owner->WindowProc(msg.message, msg.wParam, msg.lParam);
}

// Takes the lock itself, so code that already holds it must use Find. A null or outdated handle
// gives null.
CWnd* FromHandle(HWND hwnd) {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(hwnd);
  return r ? r->owner : nullptr;
}

BOOL IsWindow(HWND hwnd) { return FromHandle(hwnd) != nullptr; }

// Works in two passes: first the topmost top-level window under the point, then the deepest shown
// descendant of it there. Disabled windows are found like others, and a point over none of our
// windows gives null.
HWND WindowFromPoint(POINT screen) {
  std::lock_guard lock(g_windowMutex);
  // Screen rectangle, depth and top-level ancestor of a window shown with all its parents.
  const auto place = [](HWND hwnd, RECT& rect, int& depth, HWND& top) {
    const WindowRecord* r = Find(hwnd);
    if (!r || !r->visible) return false;
    rect = RECT{0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top};
    depth = 0;
    top = hwnd;
    // Starts with the window's own size at (0,0) and adds each origin on the way up. A child at
    // (10,20) in a top-level window at (100,100) ends at (110,120). One hidden ancestor hides the
    // window.
    for (const WindowRecord* p = r; p; p = Find(p->parent)) {
      if (p != r && !p->visible) return false;
      const POINT origin = Find(p->parent) ? POINT{p->rect.left, p->rect.top} : OuterOrigin(*p);
      rect.left += origin.x, rect.right += origin.x;
      rect.top += origin.y, rect.bottom += origin.y;
      if (p != r) ++depth;
    }
    for (HWND up = hwnd; Find(up) && Find(up)->parent; up = Find(up)->parent) top = Find(up)->parent;
    return true;
  };
  const auto inside = [&](const RECT& r) {
    return screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom;
  };
  HWND top = nullptr;
  for (const auto& [hwnd, record] : g_windows) {
    RECT rect;
    int depth = 0;
    HWND ancestor = nullptr;
    // There is no break, so the last match wins, which is the window made latest.
    if (!record.parent && place(hwnd, rect, depth, ancestor) && inside(rect)) top = hwnd;
  }
  if (!top) return nullptr;
  HWND found = top;
  int deepest = 0;
  for (const auto& [hwnd, record] : g_windows) {
    RECT rect;
    int depth = 0;
    HWND ancestor = nullptr;
    // `depth` counts the ancestors, so a direct child of `top` scores 2 and its own child 3. The
    // >= lets the later of two overlapping siblings win.
    if (record.parent && place(hwnd, rect, depth, ancestor) && ancestor == top && inside(rect) && depth + 1 >= deepest) {
      found = hwnd;
      deepest = depth + 1;
    }
  }
  return found;
}

namespace wb {

HWND GetParentOf(HWND hwnd) {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(hwnd);
  return r ? r->parent : nullptr;
}

bool HasShownChild(HWND hwnd) {
  std::lock_guard lock(g_windowMutex);
  // Top-level windows have a null parent, so without this test a null handle would match each of
  // them.
  if (!hwnd) return false;
  for (const auto& [child, record] : g_windows)
    if (record.parent == hwnd && record.visible) return true;
  return false;
}

// Climbs to the last ancestor that still exists, which may be hwnd itself; a handle without a
// window gives null.
HWND GetTopWindowOf(HWND hwnd) {
  std::lock_guard lock(g_windowMutex);
  if (!Find(hwnd)) return nullptr;
  while (const WindowRecord* r = Find(hwnd)) {
    if (!Find(r->parent)) break;
    hwnd = r->parent;
  }
  return hwnd;
}

}  // namespace wb

HWND GetFocus() {
  std::lock_guard lock(g_windowMutex);
  return g_focus;
}

HWND GetCapture() {
  std::lock_guard lock(g_windowMutex);
  return g_capture;
}

// The focus is given up before the message goes out, so a WM_KILLFOCUS handler that asks GetFocus
// already gets null.
void ClearFocus() {
  HWND old = nullptr;
  {
    std::lock_guard lock(g_windowMutex);
    old = g_focus;
    g_focus = nullptr;
  }
  if (old) ::SendMessage(old, WM_KILLFOCUS, 0, 0);
}

// Returns the previous cursor, so a caller can put it back. An unchanged cursor does not reach the
// back end, which matters because each pointer move sends WM_SETCURSOR.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = 0;
  {
    std::lock_guard lock(g_windowMutex);
    old = g_cursor;
    g_cursor = cursor;
  }
  // The back end shows the new shape (outside the lock: it may dispatch).
  if (old != cursor) wb::GetWindowBackend().SetPointerShape(cursor);
  return old;
}

// Answers 0x8000, negative as a SHORT, for a key that is down, and 0 otherwise. The low toggle bit
// that Windows gives for keys such as Caps Lock is not kept.
SHORT GetKeyState(int vk) {
  std::lock_guard lock(g_windowMutex);
  return (g_keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  POINT real;
  // Asked without the lock held, since GetWindowBackend locks the same mutex. If the back end
  // cannot tell, the last stored place is the answer.
  if (wb::GetWindowBackend().QueryPointer(real)) {
    std::lock_guard lock(g_windowMutex);
    g_cursorPos = real;
  }
  std::lock_guard lock(g_windowMutex);
  *point = g_cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  {
    std::lock_guard lock(g_windowMutex);
    // Stored first, so that GetCursorPos gives the new place even where the back end cannot move
    // the pointer.
    g_cursorPos = POINT{x, y};
  }
  wb::GetWindowBackend().WarpPointer(x, y);
  return TRUE;
}

HCURSOR GetCursor() {
  std::lock_guard lock(g_windowMutex);
  return g_cursor;
}

int ShowCursor(BOOL show) {
  int count = 0;
  {
    std::lock_guard lock(g_windowMutex);
    g_cursorCount += show ? 1 : -1;
    count = g_cursorCount;
  }
  // The pointer changes only where the count crosses from shown to hidden or back.
  if (count == (show ? 0 : -1)) wb::GetWindowBackend().ShowPointer(count >= 0);
  return count;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A window's message goes to the loop of the thread that made it (the UI thread's for a
  // handle no window of ours has); a message without a window to the caller's loop.
  wb::CMessageLoop* loop = hwnd ? nullptr : wb::CMessageLoop::Current();
  if (hwnd) {
    std::lock_guard lock(g_windowMutex);
    const WindowRecord* r = Find(hwnd);
    loop = r && r->loop ? r->loop : wb::UiMessageLoop();
  }
  // A thread without a loop that posts without a window has nowhere to put the message.
  if (!loop) return FALSE;
  MSG msg;
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // The time comes from the target loop's own clock; the messages that CWnd::PostMessage posts
  // carry 0.
  msg.time = loop->Now();
  return loop->PostMessage(msg);
}

bool PostTaskToWindow(HWND hwnd, wb::CMessageLoop::Task task) {
  // Under the lock the window, and so its loop, still exist while the task is posted.
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(hwnd);
  return r && r->loop && r->loop->Post(std::move(task));
}

// Calls the window procedure directly and so passes by the hooks, PreTranslateMessage and the
// disabled test of DispatchWindowMessage. From another thread the call is carried over to the
// window's loop; a missing window answers 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  wb::CMessageLoop* loop = nullptr;
  {
    std::lock_guard lock(g_windowMutex);
    const WindowRecord* r = Find(hwnd);
    if (!r) return 0;
    loop = r->loop;
  }
  const MSG msg{hwnd, message, wParam, lParam, 0};
  if (!loop || loop->IsLoopThread()) {
    CWnd* owner = FromHandle(hwnd);
    return owner ? owner->WindowProc(message, wParam, lParam) : 0;
  }
  LRESULT result = 0;
  // The task writes to a local by reference, so this relies on Send returning only when the task
  // is done. The owner is looked up again inside, because the window may have gone before the task
  // ran.
  loop->Send([&] {
    CWnd* owner = FromHandle(hwnd);
    if (owner) result = owner->WindowProc(msg.message, msg.wParam, msg.lParam);
  });
  return result;
}

CWnd::~CWnd() {
  // During this destructor calls resolve to CWnd's own handlers. A derived class whose OnDestroy
  // must run has to call DestroyWindow before it gets here.
  if (m_hwnd) DestroyWindow();
}

// Enters the record, makes the native window, and only then sends WM_CREATE and WM_SIZE. It
// answers false if this CWnd already has a window, if the calling thread has no message loop, or
// if the back end or OnCreate refuses.
bool CWnd::Create(const RECT& rect, CWnd* parent, std::uintptr_t nativeParent, bool visible, bool topLevel,
                  const std::string& title) {
  if (m_hwnd) return false;
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  if (!loop) return false;
  Gdiplus::Startup();
  wb::IWindowBackend& backend = wb::GetWindowBackend();
  HWND hwnd = nullptr;
  std::uintptr_t parentId = nativeParent;
  // Read before locking, since GetNativeId takes the same mutex. A parent of ours takes precedence
  // over `nativeParent`.
  if (parent) parentId = parent->GetNativeId();
  {
    std::lock_guard lock(g_windowMutex);
    hwnd = reinterpret_cast<HWND>(g_nextHandle++);
    WindowRecord& r = g_windows[hwnd];
    r.owner = this;
    r.loop = loop;
    r.parent = parent ? parent->m_hwnd : nullptr;
    // Known before the back end makes the window: it may report the window's screen place at once.
    r.nativeParent = parentId;
    r.rect = rect;
    r.visible = visible;
    r.title = title;
    ResizeSurface(r);
  }
  loop->SetWindowDispatcher(DispatchWindowMessage);
  std::uintptr_t id = 0;
  if (!backend.CreateNative(hwnd, topLevel && !parent ? 0 : parentId, rect, visible, topLevel && !parent && !nativeParent,
                            title, id)) {
    std::lock_guard lock(g_windowMutex);
    // Nothing was sent to the window yet, so dropping the record undoes everything.
    g_windows.erase(hwnd);
    return false;
  }
  {
    std::lock_guard lock(g_windowMutex);
    g_windows[hwnd].nativeId = id;
    g_windows[hwnd].nativeParent = parentId;
  }
  // Set before WM_CREATE, so OnCreate can already use the window, for instance to set timers or
  // make children.
  m_hwnd = hwnd;
  // As on Windows, -1 refuses the window. It is then taken down in the usual way, so OnDestroy
  // runs for it too.
  if (WindowProc(WM_CREATE, 0, 0) == static_cast<LRESULT>(-1)) {
    DestroyWindow();
    return false;
  }
  // Sent by hand so that each new window learns its first size; the back end reports only later
  // changes.
  WindowProc(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
  if (visible) Invalidate();
  return true;
}

// The order matters: WM_DESTROY goes out while the handle and record still work, then timers and
// the native window go, and the record is erased last. Returns false if there was no window, and
// forgets an outdated handle.
bool CWnd::DestroyWindow() {
  if (!m_hwnd || !IsWindow(m_hwnd)) {
    m_hwnd = nullptr;
    return false;
  }
  WindowProc(WM_DESTROY, 0, 0);
  std::set<UINT_PTR> timers;
  std::uintptr_t id = 0;
  wb::CMessageLoop* loop = nullptr;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    // Copied because KillTimer is called without the lock, when the record may no longer be read.
    timers = r->timers;
    id = r->nativeId;
    loop = r->loop;
    if (g_focus == m_hwnd) g_focus = nullptr;
    if (g_capture == m_hwnd) g_capture = nullptr;
  }
  for (UINT_PTR t : timers) loop->KillTimer(m_hwnd, t);
  wb::GetWindowBackend().DestroyNative(m_hwnd, id);
  {
    std::lock_guard lock(g_windowMutex);
    g_windows.erase(m_hwnd);
  }
  m_hwnd = nullptr;
  return true;
}

bool CWnd::IsWindowVisible() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r && r->visible;
}

// Returns whether the window was visible before, as on Windows, not whether the call worked. Only
// a real change reaches the back end and sends WM_SHOWWINDOW.
bool CWnd::ShowWindow(bool show) {
  std::uintptr_t id = 0;
  bool was = false;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r) return false;
    was = r->visible;
    r->visible = show;
    id = r->nativeId;
  }
  if (was != show) {
    wb::GetWindowBackend().ShowNative(id, show);
    WindowProc(WM_SHOWWINDOW, show ? 1 : 0, 0);
  }
  // What is drawn while the window is hidden stays in its pixels and is not presented, so becoming
  // visible asks for a paint.
  if (show && !was) Invalidate();
  return was;
}

// `shown` holds one flag per pixel. A mask whose length does not fit the sizes, such as 99 flags
// for 10 by 10, is ignored as a whole.
void CWnd::SetShapeMask(int width, int height, const std::vector<bool>& shown) {
  if (width <= 0 || height <= 0 || shown.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  const std::uintptr_t id = GetNativeId();
  if (id) wb::GetWindowBackend().ShapeNative(id, width, height, shown);
}

void CWnd::SetFrameStyle(const CFrameStyle& style) {
  std::uintptr_t id = 0;
  int width = 0, height = 0;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r) return;
    r->style = style;
    // From now on MoveWindow passes the style again with each new size, as a fixed frame would
    // otherwise hold the old one.
    r->styled = true;
    id = r->nativeId;
    width = r->rect.right - r->rect.left;
    height = r->rect.bottom - r->rect.top;
  }
  wb::GetWindowBackend().StyleNative(id, style, width, height);
}

// Does nothing for a child, for a window inside a foreign host, or when the state is already as
// asked; the last also keeps a second call from overwriting the saved place with the full-screen
// one.
void CWnd::SetFullScreen(bool on) {
  std::uintptr_t id = 0;
  RECT restored;
  bool restyle = false;
  CFrameStyle style;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r || r->parent || r->nativeParent || r->fullScreen == on) return;
    r->fullScreen = on;
    if (on) r->restored = r->rect;
    restored = r->restored;
    id = r->nativeId;
    restyle = r->styled;
    style = r->style;
  }
  // True means that the desktop resizes the window itself and the new size arrives through
  // OnNativeResized. Otherwise the window is moved by hand, over the whole virtual screen or back
  // to the saved rectangle.
  if (wb::GetWindowBackend().FullScreenNative(id, on)) {
    // The window manager gives the size back; a fixed frame holds it again.
    if (!on && restyle)
      wb::GetWindowBackend().StyleNative(id, style, restored.right - restored.left, restored.bottom - restored.top);
    return;
  }
  const RECT target = on ? wb::GetVirtualScreen() : restored;
  MoveWindow(target.left, target.top, target.right - target.left, target.bottom - target.top);
}

bool CWnd::IsFullScreen() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r && r->fullScreen;
}

// Climbs while parents can be found. For a window without a parent it gives the window itself, and
// null if the handle has no window.
CWnd* CWnd::GetTopLevelParent() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  while (r && r->parent) {
    const WindowRecord* parent = Find(r->parent);
    if (!parent) break;
    r = parent;
  }
  return r ? r->owner : nullptr;
}

CFrameStyle CWnd::GetFrameStyle() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r ? r->style : CFrameStyle();
}

void CWnd::SetWindowText(const std::string& title) {
  std::uintptr_t id = 0;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r) return;
    r->title = title;
    id = r->nativeId;
  }
  wb::GetWindowBackend().TitleNative(id, title);
}

// The tie is made to the owner's top-level window, since the owner may be a child. A null owner,
// or one inside this same window, changes nothing.
void CWnd::SetOwner(CWnd* owner) {
  const std::uintptr_t id = GetNativeId();
  CWnd* top = owner ? owner->GetTopLevelParent() : nullptr;
  const std::uintptr_t ownerId = top ? top->GetNativeId() : 0;
  if (id && ownerId && top != this) wb::GetWindowBackend().OwnerNative(id, ownerId);
}

void CWnd::SetIcon(const std::vector<std::uint32_t>& images) {
  std::uintptr_t id = 0;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r) return;
    id = r->nativeId;
  }
  wb::GetWindowBackend().IconNative(id, images);
}

std::string CWnd::GetWindowText() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r ? r->title : std::string();
}

// Only looks: the area stays invalid until a CPaintDC takes it. `rect` may be null when only the
// yes or no is wanted.
bool CWnd::GetUpdateRect(RECT* rect) const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  const RECT invalid = r ? r->invalid : RECT{};
  if (rect) *rect = invalid;
  return !CRect(invalid).IsRectEmpty();
}

// The window keeps its size but moves to (0,0) of its new parent. `nativeParent` counts only when
// `parent` is null.
bool CWnd::SetParent(CWnd* parent, std::uintptr_t nativeParent) {
  std::uintptr_t id = 0, parentId = parent ? parent->GetNativeId() : nativeParent;
  RECT rect;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r) return false;
    r->parent = parent ? parent->m_hwnd : nullptr;
    r->nativeParent = parentId;
    const LONG w = r->rect.right - r->rect.left, h = r->rect.bottom - r->rect.top;
    r->rect = RECT{0, 0, w, h};
    r->placed = false;
    rect = r->rect;
    id = r->nativeId;
  }
  wb::GetWindowBackend().ReparentNative(id, parentId, rect.left, rect.top);
  return true;
}

std::uintptr_t CWnd::GetNativeParent() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r ? r->nativeParent : 0;
}

std::uintptr_t CWnd::GetNativeId() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r ? r->nativeId : 0;
}

// Updates the record first, then the back end, then the window. Negative sizes count as 0, and
// WM_SIZE is sent only when the size really changes.
bool CWnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
  std::uintptr_t id = 0;
  bool resized = false, restyle = false;
  CFrameStyle style;
  const RECT rect{x, y, x + std::max(0, width), y + std::max(0, height)};
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r) return false;
    resized = r->rect.right - r->rect.left != rect.right - rect.left || r->rect.bottom - r->rect.top != rect.bottom - rect.top;
    // The window is where it was asked to go until the desktop says otherwise.
    r->screen.x += rect.left - r->rect.left;
    r->screen.y += rect.top - r->rect.top;
    r->rect = rect;
    if (resized) ResizeSurface(*r);
    id = r->nativeId;
    restyle = resized && r->styled;
    style = r->style;
  }
  // Comes before the move so that a fixed frame allows the new size by the time the window is
  // given it.
  if (restyle) wb::GetWindowBackend().StyleNative(id, style, rect.right - rect.left, rect.bottom - rect.top);
  wb::GetWindowBackend().MoveNative(id, rect);
  if (resized) WindowProc(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
  if (repaint) Invalidate();
  return true;
}

void CWnd::GetClientRect(RECT* rect) const {
  if (!rect) return;
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  *rect = r ? RECT{0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top} : RECT{};
}

Gdiplus::RectF CWnd::GetClientArea() const {
  RECT client;
  GetClientRect(&client);
  return Gdiplus::RectF(0, 0, static_cast<float>(client.right), static_cast<float>(client.bottom));
}

// For a child this is in the parent's client pixels; a screen position has to come from
// ClientToScreen.
void CWnd::GetWindowRect(RECT* rect) const {
  if (!rect) return;
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  *rect = r ? r->rect : RECT{};
}

CWnd* CWnd::GetParentWnd() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  const WindowRecord* parent = r ? Find(r->parent) : nullptr;
  return parent ? parent->owner : nullptr;
}

void CWnd::ClientToScreen(POINT* point) const {
  if (!point) return;
  std::lock_guard lock(g_windowMutex);
  // Adds each window's origin within its parent up to the outermost one, whose origin is the
  // screen place. A missing window leaves the point unchanged.
  for (const WindowRecord* r = Find(m_hwnd); r; r = Find(r->parent)) {
    const POINT origin = Find(r->parent) ? POINT{r->rect.left, r->rect.top} : OuterOrigin(*r);
    point->x += origin.x;
    point->y += origin.y;
  }
}

void CWnd::ScreenToClient(POINT* point) const {
  if (!point) return;
  // Maps the client origin to the screen and subtracts it. With the origin at (300,200), the
  // screen point (310,205) becomes (10,5).
  POINT origin;
  ClientToScreen(&origin);
  point->x -= origin.x;
  point->y -= origin.y;
}

// Only stores the number and returns the old one: nothing is drawn, no message is sent and no
// range is checked. The redraw flag is ignored.
int CWnd::SetScrollPos(int bar, int position, bool) {
  std::lock_guard lock(g_windowMutex);
  WindowRecord* r = Find(m_hwnd);
  if (!r || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  const int old = r->scroll[bar];
  r->scroll[bar] = position;
  return old;
}

int CWnd::GetScrollPos(int bar) const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r && (bar == SB_HORZ || bar == SB_VERT) ? r->scroll[bar] : 0;
}

// A null `rect` means the whole client area. The rectangle is clipped to the window, and one that
// lies outside posts nothing. The erase flag is ignored.
void CWnd::InvalidateRect(const RECT* rect, bool) {
  bool post = false;
  wb::CMessageLoop* loop = nullptr;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r) return;
    const RECT all{0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top};
    CRect area;
    if (!area.IntersectRect(rect ? *rect : all, all)) return;
    CRect joined;
    // The union is a bounding box: (0,0,10,10) and (90,90,100,100) together mark all of
    // (0,0,100,100).
    joined.UnionRect(r->invalid, area);
    r->invalid = joined;
    post = !r->paintPosted;
    r->paintPosted = true;
    loop = r->loop;
  }
  if (post) loop->PostMessage(MSG{m_hwnd, WM_PAINT, 0, 0, 0});
}

// Paints at once inside the call, skipping the queue. A WM_PAINT already posted still arrives
// later, then with an empty rcPaint if nothing was invalidated in between.
void CWnd::UpdateWindow() {
  bool invalid = false;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    invalid = r && !CRect(r->invalid).IsRectEmpty();
  }
  if (invalid) WindowProc(WM_PAINT, 0, 0);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  wb::CMessageLoop* loop = GetLoop();
  if (!loop) return 0;
  const UINT_PTR result = loop->SetTimer(m_hwnd, id, elapseMs, nullptr);
  if (result) {
    // Noted only when the loop accepted the timer. Setting the same id again leaves a single
    // entry.
    std::lock_guard lock(g_windowMutex);
    if (WindowRecord* r = Find(m_hwnd)) r->timers.insert(id);
  }
  return result;
}

bool CWnd::KillTimer(UINT_PTR id) {
  wb::CMessageLoop* loop = GetLoop();
  if (!loop) return false;
  {
    std::lock_guard lock(g_windowMutex);
    if (WindowRecord* r = Find(m_hwnd)) r->timers.erase(id);
  }
  return loop->KillTimer(m_hwnd, id);
}

bool CWnd::HasTimer(UINT_PTR id) const {
  wb::CMessageLoop* loop = GetLoop();
  return loop && loop->HasTimer(m_hwnd, id);
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  wb::CMessageLoop* loop = GetLoop();
  return loop && loop->PostMessage(MSG{m_hwnd, message, wParam, lParam, 0});
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hwnd, message, wParam, lParam);
}

// Moves g_focus first, then tells the old window, the back end and this window, in that order.
// Handlers of both messages thus already see the new focus. A window that has it is not told
// again.
void CWnd::SetFocus() {
  HWND old = nullptr;
  std::uintptr_t id = 0;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r || g_focus == m_hwnd) return;
    old = g_focus;
    g_focus = m_hwnd;
    id = r->nativeId;
  }
  if (old) ::SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(m_hwnd), 0);
  wb::GetWindowBackend().FocusNative(id);
  WindowProc(WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

// Returns whether the window was disabled before, as on Windows. Only the flag changes;
// DispatchWindowMessage drops the input.
bool CWnd::EnableWindow(bool enable) {
  std::lock_guard lock(g_windowMutex);
  WindowRecord* r = Find(m_hwnd);
  if (!r) return false;
  const bool wasDisabled = r->disabled;
  r->disabled = !enable;
  return wasDisabled;
}

// Looks at this window's own flag only, while dispatching also respects disabled ancestors.
bool CWnd::IsWindowEnabled() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r && !r->disabled;
}

bool CWnd::HasFocus() const {
  std::lock_guard lock(g_windowMutex);
  return m_hwnd && g_focus == m_hwnd;
}

// Takes the pointer for this window and tells the former holder, if any, which window has it now.
// A repeated call does nothing.
void CWnd::SetCapture() {
  HWND old = nullptr;
  {
    std::lock_guard lock(g_windowMutex);
    if (!Find(m_hwnd) || g_capture == m_hwnd) return;
    old = g_capture;
    g_capture = m_hwnd;
  }
  if (const std::uintptr_t id = GetNativeId()) wb::GetWindowBackend().GrabPointer(id, true);
  if (old) ::SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hwnd));
}

void CWnd::ReleaseCapture() {
  {
    std::lock_guard lock(g_windowMutex);
    // A window can release only its own capture, so a late call does not take it from another
    // window.
    if (g_capture != m_hwnd) return;
    g_capture = nullptr;
  }
  if (const std::uintptr_t id = GetNativeId()) wb::GetWindowBackend().GrabPointer(id, false);
  // As on Windows, the window hears of the loss inside the call.
  WindowProc(WM_CAPTURECHANGED, 0, 0);
}

void CWnd::GrabKeyboard(bool grab) {
  if (const std::uintptr_t id = GetNativeId()) wb::GetWindowBackend().GrabKeyboard(id, grab);
}

bool CWnd::SendKeyToTopLevel(UINT message, WPARAM vk, LPARAM lParam) {
  const std::uintptr_t id = GetNativeId();
  // Only the two plain key messages go up; the WM_SYSKEY ones and a window without a native id
  // answer false.
  if (!id || (message != WM_KEYDOWN && message != WM_KEYUP)) return false;
  return wb::GetWindowBackend().SendKeyToTopLevel(id, message == WM_KEYDOWN, static_cast<UINT>(vk), lParam);
}

bool CWnd::HasCapture() const {
  std::lock_guard lock(g_windowMutex);
  return m_hwnd && g_capture == m_hwnd;
}

wb::CMessageLoop* CWnd::GetLoop() const {
  std::lock_guard lock(g_windowMutex);
  const WindowRecord* r = Find(m_hwnd);
  return r ? r->loop : nullptr;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      // GET_X_LPARAM extends the sign, so a width of 40000 would read as -25536; the mask brings
      // it back to 40000.
      OnSize(static_cast<UINT>(wParam), GET_X_LPARAM(lParam) & 0xFFFF, GET_Y_LPARAM(lParam) & 0xFFFF);
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_SETFOCUS:
      OnSetFocus();
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus();
      return 0;
    default:
      return DefWindowProc(message, wParam, lParam);
  }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  // As on Windows, a right-button release that the window passes on asks it for its context
  // menu at the release's screen point.
  if (message == WM_RBUTTONUP && m_hwnd) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(&at);
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hwnd), MAKELPARAM(at.x, at.y));
  }
  return 0;
}

// Constructing the CPaintDC clears the invalid area and destroying it presents the pixels as they
// are, which is all that a window without drawing of its own needs.
void CWnd::OnPaint() { CPaintDC dc(this); }

// Wraps the record's pixels in a bitmap without copying, so drawing lands straight in the window's
// surface. Without a window or with an empty one m_graphics stays null.
CClientDC::CClientDC(CWnd* wnd) : m_hwnd(wnd ? wnd->m_hwnd : nullptr) {
  std::lock_guard lock(g_windowMutex);
  WindowRecord* r = Find(m_hwnd);
  if (!r) return;
  const wb::CWindowSurface s = SurfaceOf(*r);
  m_shown = RECT{0, 0, s.width, s.height};
  if (!s.pixels || s.width <= 0 || s.height <= 0) return;
  m_bitmap = std::make_unique<Gdiplus::Bitmap>(s.width, s.height, s.width * 4, Gdiplus::PixelFormat32bppPARGB,
                                               reinterpret_cast<BYTE*>(s.pixels));
  m_graphics = std::make_unique<Gdiplus::Graphics>(m_bitmap.get());
}

CClientDC::~CClientDC() {
  // The drawing must be finished and the graphics released before the bitmap it draws on goes.
  if (m_graphics) m_graphics->Flush();
  m_graphics.reset();
  m_bitmap.reset();
  std::uintptr_t id = 0;
  wb::CWindowSurface surface;
  bool visible = false;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(m_hwnd);
    if (!r) return;
    // Read again because the window may have been resized or destroyed since the constructor; the
    // area presented is clipped to the present size.
    surface = SurfaceOf(*r);
    id = r->nativeId;
    visible = r->visible;
  }
  CRect area;
  if (visible && surface.pixels && area.IntersectRect(m_shown, RECT{0, 0, surface.width, surface.height}))
    wb::GetWindowBackend().Present(id, surface, area);
}

CPaintDC::CPaintDC(CWnd* wnd) : CClientDC(wnd) {
  std::lock_guard lock(g_windowMutex);
  WindowRecord* r = Find(m_hwnd);
  // Taking the area and emptying it happen in one locked step before any drawing, so what is
  // invalidated during the paint is kept for the next one.
  m_ps.rcPaint = r ? r->invalid : RECT{};
  if (r) r->invalid = RECT{};
}

namespace wb {

void SetWindowBackend(std::unique_ptr<IWindowBackend> backend) {
  std::lock_guard lock(g_windowMutex);
  // The previous back end is destroyed here with the lock held, so its destructor must not call
  // functions that take the lock, and no reference from GetWindowBackend may be kept across this
  // call.
  g_backend = std::move(backend);
}

bool HasWindowBackend() {
  std::lock_guard lock(g_windowMutex);
  return g_backend != nullptr;
}

const char* UseDesktopWindowBackend(CMessageLoop* loop) {
  // A back end that is already set stays in place. Otherwise X11 is tried, and the headless one
  // takes over if it cannot be made.
  if (!HasWindowBackend()) {
    std::string error;
    std::unique_ptr<IWindowBackend> backend = MakeX11WindowBackend(loop, nullptr, error);
    SetWindowBackend(backend ? std::move(backend) : MakeHeadlessWindowBackend());
  }
  return GetWindowBackend().GetName();
}

IWindowBackend& GetWindowBackend() {
  std::lock_guard lock(g_windowMutex);
  // Made on first use, so callers get a back end even if none was ever set.
  if (!g_backend) g_backend = MakeHeadlessWindowBackend();
  return *g_backend;
}

// The window's pixels, or with `screen` what the screen shows over it.
Gdiplus::Bitmap* CaptureWindow(HWND hwnd, bool screen);

// On a real screen the capture already shows what lies over the window. Without a native window
// the picture is put together here from the surfaces of the windows above. The caller owns the
// bitmap.
Gdiplus::Bitmap* CaptureScreenArea(HWND hwnd) {
  Gdiplus::Bitmap* shot = CaptureWindow(hwnd, true);
  if (!shot) return nullptr;
  struct Layer {
    RECT place;  // screen pixels
    int width, height;
    std::vector<std::uint32_t> pixels;
  };
  std::vector<Layer> layers;
  POINT origin{};
  {
    std::lock_guard lock(g_windowMutex);
    const WindowRecord* own = Find(hwnd);
    if (!own || own->nativeId) return shot;  // read from the screen already
    // The screen place of a window shown with all its parents, and whether it lies in hwnd.
    const auto place = [](HWND h, RECT& rect, bool& inside, HWND& top, HWND of) {
      const WindowRecord* r = Find(h);
      if (!r || !r->visible) return false;
      rect = r->rect;
      inside = h == of;
      top = h;
      for (const WindowRecord* p = Find(r->parent); p; p = Find(p->parent)) {
        if (!p->visible) return false;
        rect.left += p->rect.left, rect.right += p->rect.left;
        rect.top += p->rect.top, rect.bottom += p->rect.top;
      }
      for (HWND up = h; Find(up); up = Find(up)->parent) {
        inside = inside || up == of;
        top = up;
        if (!Find(up)->parent) break;
      }
      return true;
    };
    RECT own_rect;
    bool inside = false;
    HWND ownTop = nullptr;
    if (!place(hwnd, own_rect, inside, ownTop, hwnd)) return shot;
    origin = POINT{own_rect.left, own_rect.top};
    for (auto& [h, r] : g_windows) {
      RECT rect;
      HWND top = nullptr;
      if (h == hwnd || r.nativeId || !place(h, rect, inside, top, hwnd)) continue;
      // Children of the window, and top-level windows (with theirs) made after its own.
      if (!inside && (top == ownTop || top < ownTop)) continue;
      const CWindowSurface surface = SurfaceOf(r);
      if (surface.width <= 0 || surface.height <= 0) continue;
      // Pixels are copied so that the drawing below runs without the lock; the walk order makes
      // later windows paint over earlier ones.
      layers.push_back(Layer{rect, surface.width, surface.height, r.pixels});
    }
  }
  for (const Layer& layer : layers)
    for (int y = 0; y < layer.height; ++y)
      for (int x = 0; x < layer.width; ++x) {
        // From layer to picture coordinates: a layer at 150 over an origin at 100 starts at column
        // 50. What falls outside the picture is skipped.
        const int sx = layer.place.left - origin.x + x, sy = layer.place.top - origin.y + y;
        if (sx < 0 || sy < 0 || sx >= static_cast<int>(shot->GetWidth()) || sy >= static_cast<int>(shot->GetHeight())) continue;
        // What a window leaves transparent shows what lies below it.
        const std::uint32_t p = layer.pixels[static_cast<size_t>(y) * static_cast<size_t>(layer.width) + static_cast<size_t>(x)];
        if (p >> 24) shot->SetPixel(sx, sy, p | 0xFF000000u);
      }
  return shot;
}

Gdiplus::Bitmap* CaptureWindow(HWND hwnd) { return CaptureWindow(hwnd, false); }

// Works on a copy of the pixels, which the back end may overwrite with what it reads back, so the
// window's own surface is untouched. Returns null for a missing or empty window or a failed read;
// otherwise the caller owns the bitmap.
Gdiplus::Bitmap* CaptureWindow(HWND hwnd, bool screen) {
  std::vector<std::uint32_t> copy;
  CWindowSurface surface;
  std::uintptr_t id = 0;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(hwnd);
    if (!r) return nullptr;
    surface = SurfaceOf(*r);
    copy = r->pixels;
    id = r->nativeId;
  }
  if (surface.width <= 0 || surface.height <= 0) return nullptr;
  surface.pixels = copy.data();
  if (!(screen ? GetWindowBackend().ReadBackScreen(id, surface) : GetWindowBackend().ReadBack(id, surface))) return nullptr;
  auto* bitmap = new Gdiplus::Bitmap(surface.width, surface.height, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x)
      bitmap->SetPixel(x, y, copy[static_cast<size_t>(y) * static_cast<size_t>(surface.width) + static_cast<size_t>(x)] | 0xFF000000u);
  return bitmap;
}

// Only a popup that holds the focus loses it; other windows keep theirs when the desktop moves its
// focus away.
void OnNativeFocusLost(HWND hwnd) {
  {
    std::lock_guard lock(g_windowMutex);
    const WindowRecord* r = Find(hwnd);
    if (!r || !r->style.popup || g_focus != hwnd) return;
  }
  ClearFocus();
}

// Replaces the whole key state, so a key let go while we received no messages does not stay down.
void OnNativeKeysHeld(const std::vector<UINT>& held) {
  std::lock_guard lock(g_windowMutex);
  std::fill(std::begin(g_keys), std::end(g_keys), BYTE{0});
  for (const UINT vk : held) g_keys[vk & 0xFF] = 0x80;
}

// A window with a parent of ours is skipped, because its place follows from the parents' places.
// In a foreign host only `screen` changes, as `rect` counts from the host there.
void OnNativeMoved(HWND hwnd, POINT screen) {
  std::lock_guard lock(g_windowMutex);
  WindowRecord* r = Find(hwnd);
  if (!r || Find(r->parent)) return;
  r->screen = screen;
  r->placed = true;
  if (!r->nativeParent) {
    // A top-level window's rectangle is on the screen.
    r->rect = RECT{screen.x, screen.y, screen.x + r->rect.right - r->rect.left, screen.y + r->rect.bottom - r->rect.top};
  }
}

void OnNativeResized(HWND hwnd, int width, int height) {
  CWnd* wnd = nullptr;
  {
    std::lock_guard lock(g_windowMutex);
    WindowRecord* r = Find(hwnd);
    // After our own MoveWindow the record already has the new size, so the desktop's echo ends
    // here without a second WM_SIZE.
    if (!r || (r->rect.right - r->rect.left == width && r->rect.bottom - r->rect.top == height)) return;
    r->rect.right = r->rect.left + width;
    r->rect.bottom = r->rect.top + height;
    ResizeSurface(*r);
    wnd = r->owner;
  }
  wnd->WindowProc(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  wnd->Invalidate();
}

RECT GetWorkArea(HWND hwnd) {
  std::uintptr_t id = 0;
  {
    std::lock_guard lock(g_windowMutex);
    if (const WindowRecord* r = Find(hwnd)) id = r->nativeId;
  }
  // The headless size is preset, so it is the answer if the back end leaves the area alone.
  RECT area{0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight};
  GetWindowBackend().WorkArea(id, area);
  return area;
}

namespace {
std::atomic<HWND> g_mainWindow{nullptr};
}

void AddPreDispatchHook(PreDispatchHook hook) {
  std::lock_guard lock(g_windowMutex);
  // A null hook or one already in the list is ignored, so a hook runs once per message and a
  // single removal is enough.
  if (hook && std::find(g_preDispatchHooks.begin(), g_preDispatchHooks.end(), hook) == g_preDispatchHooks.end())
    g_preDispatchHooks.push_back(hook);
}

void RemovePreDispatchHook(PreDispatchHook hook) {
  std::lock_guard lock(g_windowMutex);
  g_preDispatchHooks.erase(std::remove(g_preDispatchHooks.begin(), g_preDispatchHooks.end(), hook),
                           g_preDispatchHooks.end());
}

// Replaces both hooks together; null switches one off.
void SetMessageHooks(MessageHook message, KeyboardHook keyboard) {
  std::lock_guard lock(g_windowMutex);
  g_messageHook = message;
  g_keyboardHook = keyboard;
}

void SetMainWindow(HWND hwnd) { g_mainWindow.store(hwnd); }

// The stored handle may outlive its window, so it is checked on each call and null is given once
// the window is gone.
HWND GetMainWindow() {
  const HWND hwnd = g_mainWindow.load();
  return IsWindow(hwnd) ? hwnd : nullptr;
}

// Without a handle the main window decides, and without that the whole desktop is the answer.
RECT GetMonitorWorkArea(HWND hwnd) {
  if (!hwnd) hwnd = GetMainWindow();
  if (hwnd) return GetWorkArea(hwnd);
  RECT desktop{0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight};
  GetWindowBackend().ScreenRect(desktop);
  return desktop;
}

RECT GetVirtualScreen() {
  RECT desktop{0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight};
  GetWindowBackend().ScreenRect(desktop);
  return desktop;
}

int CountWindows() {
  std::lock_guard lock(g_windowMutex);
  return static_cast<int>(g_windows.size());
}

}  // namespace wb
