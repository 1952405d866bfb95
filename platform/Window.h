// Windows, their messages and their device contexts, with the names the editor's code uses
// (CWnd, HWND, WM_*, RECT, CPaintDC ...). A window belongs to the UI loop of the thread that
// creates it (its messages and timers run there) and owns a 32-bit premultiplied-ARGB surface of
// its client size: every device context draws into that surface with GDI+, and the back end
// shows what was drawn.
//
// Two back ends with one interface (IWindowBackend, WindowBackend.h):
//   - headless: the surface is the screen. Nothing is shown; tests read the pixels back
//     (CaptureWindow) and inject input with SendMessage / PostMessage.
//   - X11 (Xlib): every window is an X window; the surface goes to the screen with XPutImage,
//     and X events arrive as the window messages below (on the loop that watches the X
//     connection).
// Both paint exactly the same pixels, since both draw into the same kind of surface.
//
// Messages to a window that was destroyed are dropped: a handle is looked up in the table of
// live windows before every dispatch, so a late timer or post never reaches a freed object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/WinTypes.h"

namespace Gdiplus {
class Graphics;
class Bitmap;
struct RectF;
}  // namespace Gdiplus

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;  // wParam: shown (sent when ShowWindow changes it)
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_NOTIFY = 0x004E;
// wParam: the window; lParam: the screen point, (-1, -1) when the keyboard asks. DefWindowProc
// sends it to the window on a right-button release.
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr WPARAM SIZE_RESTORED = 0;

// Scroll bars (SetScrollPos) and the codes of WM_HSCROLL / WM_VSCROLL (low word of wParam; the
// high word holds the thumb position for SB_THUMBPOSITION and SB_THUMBTRACK).
constexpr int SB_HORZ = 0, SB_VERT = 1;
constexpr UINT SB_LINELEFT = 0, SB_LINEUP = 0, SB_LINERIGHT = 1, SB_LINEDOWN = 1, SB_PAGELEFT = 2, SB_PAGEUP = 2,
               SB_PAGERIGHT = 3, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7,
               SB_ENDSCROLL = 8;
// The hit-test code WM_SETCURSOR carries in the low word of lParam for the client area.
constexpr LPARAM HTCLIENT = 1;

// Virtual keys the window layer produces besides '0'..'9' and 'A'..'Z'.
constexpr UINT VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
               VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
               VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
               VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F10 = 0x79, VK_F12 = 0x7B, VK_F24 = 0x87, VK_LMENU = 0xA4, VK_RMENU = 0xA5;
// Bit 24 of a key message's lParam: the right-hand Alt or Ctrl key.
constexpr LPARAM KF_EXTENDED_BIT = LPARAM{1} << 24;

constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};
struct POINT {
  LONG x = 0, y = 0;
};
struct SIZE {
  LONG cx = 0, cy = 0;
  friend bool operator==(const SIZE&, const SIZE&) = default;
};

class CRect : public RECT {
 public:
  CRect() = default;
  CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT(google-explicit-constructor): MFC converts freely
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  // The common part; empty (all 0) when there is none. False when empty.
  bool IntersectRect(const RECT& a, const RECT& b);
  // The smallest rectangle holding both (an empty one counts for nothing).
  void UnionRect(const RECT& a, const RECT& b);
};

namespace wb {
class IWindowBackend;
}

class CWnd;

// The live part of a window; HWND points at it.
struct HWND__;

// A mouse cursor shape, named by its resource id (0: none). The window layer records the cursor
// that SetCursor chose; a back end may show it.
using HCURSOR = UINT_PTR;
// The system's cursors by their Windows ids.
constexpr HCURSOR IDC_ARROW = 32512, IDC_IBEAM = 32513;
constexpr HCURSOR IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645;
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The cursor display count, kept as Windows keeps it: 0 at first, raised by ShowCursor(TRUE) and
// lowered by ShowCursor(FALSE), which answer the new count; the cursor shows while it is 0 or
// more. Recorded with the shape for a back end to show.
int ShowCursor(BOOL show);
// Puts the pointer at a screen point (the back end moves the real one); answered as TRUE.
BOOL SetCursorPos(int x, int y);
// The keyboard and pointer as the window messages dispatched so far left them: GetKeyState has
// bit 15 set while the key is down (VK_MENU, and VK_LMENU or VK_RMENU by the message's extended
// bit); GetCursorPos answers the pointer position in screen pixels: the back end's where it
// knows the real pointer (X11), else the last one a message or SetCursorPos left.
SHORT GetKeyState(int vk);
// Whether the key is down (GetKeyState's high bit).
inline bool IsKeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }
BOOL GetCursorPos(POINT* point);

// Sends a message to a window now (on its loop's thread; from another thread the call waits
// for that thread). 0 for a window that no longer exists.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts a task to the loop of the thread that made the window (from any thread); false, with
// nothing posted, when the window no longer exists.
bool PostTaskToWindow(HWND hwnd, wb::CMessageLoop::Task task);
BOOL IsWindow(HWND hwnd);
CWnd* FromHandle(HWND hwnd);
// The window with the keyboard focus and the one holding the mouse (null when none).
HWND GetFocus();
HWND GetCapture();
// The window of ours under a screen point: the topmost shown top-level window there (the one
// made last), then its deepest shown child there; null over no window of ours.
HWND WindowFromPoint(POINT screen);
// Takes the focus from whichever window has it (WM_KILLFOCUS with a null new focus follows).
void ClearFocus();

// The frame of a top-level window: fixed or resizable, with or without the minimise and
// maximise boxes, with or without a button on the task bar.
struct CFrameStyle {
  bool resizable = true;
  bool boxes = true;
  bool taskbar = true;
  // A borderless pop-up that the window manager leaves alone (no frame, no task-bar button,
  // placed exactly where asked: tooltips, drawn pop-ups and menus). Set before it is shown.
  bool popup = false;
  // A dialog's window (the desktop's dialog type): window managers give it a dialog's frame,
  // without minimise and maximise boxes. Set before it is shown.
  bool dialog = false;
  // The smallest client size a resizable window may be given (0: no limit); the window manager
  // keeps to it.
  int minWidth = 0, minHeight = 0;
  friend bool operator==(const CFrameStyle&, const CFrameStyle&) = default;
};

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Creates the window on the calling thread's loop: a child of `parent` (one of our windows),
  // of `nativeParent` (a window of another program, by its native id: the X window id; 0 for
  // the desktop), or a top-level window with `title` when both are absent and `topLevel` is
  // set. WM_CREATE, then WM_SIZE arrive before it returns. False without a loop or back end,
  // or when OnCreate answers -1.
  bool Create(const RECT& rect, CWnd* parent, std::uintptr_t nativeParent, bool visible, bool topLevel = false,
              const std::string& title = std::string());
  // WM_DESTROY, then the window is gone (its timers killed, waiting messages dropped).
  bool DestroyWindow();

  HWND GetSafeHwnd() const { return m_hwnd; }
  bool IsWindowVisible() const;
  bool ShowWindow(bool show);
  // A disabled window (or one inside a disabled window) gets no mouse or key input: the owner of
  // a modal pop-up. Answers whether it was disabled before.
  bool EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  // New parent (one of ours, or a native id; both absent: the desktop); the window keeps its size.
  bool SetParent(CWnd* parent, std::uintptr_t nativeParent = 0);
  std::uintptr_t GetNativeParent() const;
  // The window of ours that holds this one as a child; null for a top-level window.
  CWnd* GetParentWnd() const;
  std::uintptr_t GetNativeId() const;
  // Moves and sizes the window (client pixels of the parent); WM_SIZE follows when the size changes.
  bool MoveWindow(int x, int y, int width, int height, bool repaint = true);
  void GetClientRect(RECT* rect) const;
  // The client area as a drawing rectangle from (0, 0) (Gdiplus.h gives the rectangle).
  Gdiplus::RectF GetClientArea() const;
  // The window's rectangle in its parent's client pixels: a top-level window's on the screen, where
  // the desktop put it (a window manager's placement and moves included).
  void GetWindowRect(RECT* rect) const;
  // Client pixels to and from screen pixels: the window's place added up through its parents of
  // ours, from the screen position of the outermost one as the back end reports it (inside a
  // window manager's frame or a host's window, moved along with them); a back end without
  // screen (headless) counts that window's rectangle as on the screen.
  void ClientToScreen(POINT* point) const;
  void ScreenToClient(POINT* point) const;
  // The position of a scroll bar (SB_HORZ, SB_VERT); answers the previous one. The window layer
  // keeps the positions; whether bars are drawn is the back end's (none draws them yet).
  int SetScrollPos(int bar, int position, bool redraw = true);
  int GetScrollPos(int bar) const;
  // A top-level window covers the whole screen without its frame, or goes back to the place and
  // size it had before (a child window stays as it is). A window manager does it where the
  // desktop has one; otherwise the window layer moves and sizes the window itself. WM_SIZE
  // follows the new size.
  void SetFullScreen(bool on);
  bool IsFullScreen() const;
  // The top-level window of ours that holds this one (the window itself when it has no parent of
  // ours); null for a window that no longer exists.
  CWnd* GetTopLevelParent() const;
  // A top-level window's frame and title (the client size stays as it is).
  void SetFrameStyle(const CFrameStyle& style);
  // The window shows only the client pixels whose mask entry is set (rows of `width`); the rest
  // shows what lies below it (on a display with shaped windows; headless the pixels' alpha
  // decides alone).
  void SetShapeMask(int width, int height, const std::vector<bool>& shown);
  CFrameStyle GetFrameStyle() const;
  // A top-level window (a dialog, a message box) belongs to `owner`: transient for its top-level
  // window on the desktop. Set before it is shown.
  void SetOwner(CWnd* owner);
  void SetWindowText(const std::string& title);
  // A top-level window's icon (IWindowBackend::IconNative's layout); the back end may ignore it.
  void SetIcon(const std::vector<std::uint32_t>& images);
  std::string GetWindowText() const;
  // The area waiting for WM_PAINT (empty when none); false when nothing is invalid.
  bool GetUpdateRect(RECT* rect) const;
  // Marks an area (all when null) for the next WM_PAINT, which is posted once.
  void InvalidateRect(const RECT* rect, bool erase = false);
  void Invalidate(bool erase = false) { InvalidateRect(nullptr, erase); }
  // Sends WM_PAINT now when something is invalid.
  void UpdateWindow();
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  bool KillTimer(UINT_PTR id);
  bool HasTimer(UINT_PTR id) const;
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SetFocus();
  bool HasFocus() const;
  // Takes the mouse; the window that had it gets WM_CAPTURECHANGED with this window's handle.
  void SetCapture();
  // Gives the mouse back; WM_CAPTURECHANGED (lParam 0) follows.
  void ReleaseCapture();
  bool HasCapture() const;
  // Takes the keyboard, whichever window has the focus, or gives it back (a pop-up menu's).
  void GrabKeyboard(bool grab);
  // Hands a key message (WM_KEYDOWN, WM_KEYUP) to the top-level window that holds this one (a
  // host's window around a plug-in's); false when there is none.
  bool SendKeyToTopLevel(UINT message, WPARAM vk, LPARAM lParam);
  wb::CMessageLoop* GetLoop() const;

  // The message entry point: the handlers below, else DefWindowProc.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default handling: WM_ERASEBKGND answers 1, WM_RBUTTONUP sends the window WM_CONTEXTMENU,
  // the rest answers 0.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Called before the message reaches WindowProc; true when it was handled there.
  virtual bool PreTranslateMessage(MSG* msg) {
    (void)msg;
    return false;
  }

 protected:
  virtual int OnCreate() { return 0; }
  virtual void OnDestroy() {}
  virtual void OnSize(UINT type, int cx, int cy) {
    (void)type, (void)cx, (void)cy;
  }
  virtual void OnTimer(UINT_PTR id) { (void)id; }
  // The default paints nothing and validates the window.
  virtual void OnPaint();
  // The default destroys the window.
  virtual void OnClose() { DestroyWindow(); }
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}

 private:
  friend struct HWND__;
  friend class CPaintDC;
  friend class CClientDC;
  friend LRESULT DispatchWindowMessage(const MSG& msg);
  HWND m_hwnd = nullptr;
};

// Draws into a window's surface and shows what was drawn when it goes out of scope.
class CClientDC {
 public:
  explicit CClientDC(CWnd* wnd);
  virtual ~CClientDC();
  CClientDC(const CClientDC&) = delete;
  CClientDC& operator=(const CClientDC&) = delete;
  // Null for a window without surface (zero size).
  Gdiplus::Graphics* GetGraphics() const { return m_graphics.get(); }
  // Shows only this area at the end (all of the client area by default).
  void SetShownRect(const RECT& rect) { m_shown = rect; }

 protected:
  HWND m_hwnd;
  std::unique_ptr<Gdiplus::Bitmap> m_bitmap;
  std::unique_ptr<Gdiplus::Graphics> m_graphics;
  RECT m_shown;
};

// The device context of WM_PAINT: the invalid area (m_ps.rcPaint) is validated.
class CPaintDC : public CClientDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  struct {
    RECT rcPaint;
  } m_ps;
};

namespace wb {

// The back end of the calling thread's windows: the one set for the process, else headless.
// SetWindowBackend takes ownership; set it before the first window is created.
void SetWindowBackend(std::unique_ptr<IWindowBackend> backend);
IWindowBackend& GetWindowBackend();
// A copy of the window's pixels as its screen shows them (the back end reads them back: the
// surface for the headless one, the X window for X11); null for a window without pixels.
Gdiplus::Bitmap* CaptureWindow(HWND hwnd);
// What the screen shows over the window's client area: the window with its shown child windows
// and, above them, the shown top-level windows made after it (pop-ups, tooltips, the drag
// image). A window on a display reads this from the screen as CaptureWindow does; headless it
// is put together from the surfaces. Null as CaptureWindow.
Gdiplus::Bitmap* CaptureScreenArea(HWND hwnd);
// Number of live windows (for tests of lifetime).
int CountWindows();
// The work area (screen pixels, without panels and task bars) of the screen that shows the
// window, or of the whole desktop for a null or unknown window.
RECT GetWorkArea(HWND hwnd);
// Hooks that see every window message before its window does (the in-place edit and the
// pop-ups watch the button presses there). Adding a hook twice keeps one.
using PreDispatchHook = void (*)(const MSG& msg);
void AddPreDispatchHook(PreDispatchHook hook);
void RemovePreDispatchHook(PreDispatchHook hook);
// The hooks of the posted messages (none until the start-up installs them): the message hook
// sees each one before it is dispatched and may change it (its window and parameters); then the
// keyboard hook sees each key message and swallows it by answering true.
using MessageHook = void (*)(MSG& msg);
using KeyboardHook = bool (*)(const MSG& msg);
void SetMessageHooks(MessageHook message, KeyboardHook keyboard);
// A press of the left, right or middle button, or a left or right double click: the messages
// whose arrival elsewhere closes an in-place edit or a pop-up.
inline bool IsButtonPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
         message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
}
// The application's main window, where the schematic window's notifications go (zoom, full
// screen); none in a plug-in. A window that was destroyed counts as none.
void SetMainWindow(HWND hwnd);
HWND GetMainWindow();
// The work area of the monitor that shows the window, or the main window's without one.
RECT GetMonitorWorkArea(HWND hwnd);
// The whole desktop in screen pixels (the root window; headless, the headless desktop).
RECT GetVirtualScreen();
// The window of ours without a parent of ours that holds the window (itself when it has none);
// null for a window that does not exist.
HWND GetTopWindowOf(HWND hwnd);
// A window's parent of ours (null for a top window or one that does not exist).
HWND GetParentOf(HWND hwnd);
// Whether a child window of the window is shown (an in-place editor open in it).
bool HasShownChild(HWND hwnd);

}  // namespace wb
