// The X11 back end (Xlib): one X window per window, on a connection of our own that the UI loop
// watches. A surface goes to the screen with XPutImage (a 24-bit TrueColor visual takes the
// premultiplied BGRA bytes as they are, the fourth byte unused), so the screen shows exactly
// the pixels the headless back end keeps.
//
// X errors never end the process: requests that may fail on another program's window (a host's
// parent window that went away, reading back an unmapped window) run under an error trap.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ClipboardX11.h"
#include "platform/KeyboardLayout.h"
#include "platform/MessageLoop_posix.h"
#include "platform/WindowBackend.h"
#include "platform/XdndX11.h"

// After our headers: Xlib defines macros such as None, Status and Bool.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/extensions/shape.h>

namespace wb {
namespace {

constexpr unsigned kNoGlyph = ~0u, kBlankGlyph = ~1u;

// The glyph of the X cursor font that shows a cursor id: the system cursors by their Windows ids,
// and the editor's own (5001-5025: link, pan, move, add and deny pointers; 3101: the code
// editor's margin) by the nearest shape of the font; kBlankGlyph for the hidden cursor,
// kNoGlyph for an id without a shape (the window's default then).
unsigned CursorFontGlyph(std::uintptr_t id) {
  static const std::map<std::uintptr_t, unsigned> glyphs = {
      {32512, XC_left_ptr},          {32513, XC_xterm},
      {32514, XC_watch},             {32515, XC_crosshair},
      {32516, XC_sb_up_arrow},       {32642, XC_bottom_right_corner},
      {32643, XC_bottom_left_corner}, {32644, XC_sb_h_double_arrow},
      {32645, XC_sb_v_double_arrow}, {32646, XC_fleur},
      {32648, XC_X_cursor},          {32649, XC_hand2},
      {32650, XC_watch},             {32651, XC_question_arrow},
      {5001, XC_fleur},              {5002, XC_fleur},  // a bend point dragged, or under the pointer
      {5003, XC_crosshair},          {5004, XC_X_cursor},  // over a link; deny
      {5005, XC_fleur},              {5006, XC_hand1},  // panning; ready to pan
      {5007, XC_hand2},              {5008, XC_tcross},  // a link's target; a new link
      {5009, XC_X_cursor},           {5010, XC_tcross},  // no link here; a link
      {5011, XC_left_ptr},           {5012, XC_fleur},  // a panel's pointer; move
      {5014, XC_question_arrow},     {5017, XC_sizing},  // an item's info; a panel handle
      {5018, XC_plus},               {5019, kBlankGlyph},  // add; hidden
      {5020, XC_hand2},              {5021, XC_X_cursor},  // properties; remove
      {5022, XC_sb_h_double_arrow},  {5023, XC_sb_v_double_arrow},  // the splitters
      {5024, XC_sb_h_double_arrow},  {5025, XC_plus},  // straighten; a suggestion
      {3101, XC_right_ptr},  // the code editor's margin
  };
  const auto it = glyphs.find(id);
  return it == glyphs.end() ? kNoGlyph : it->second;
}

std::mutex g_trapMutex;
int g_trappedError = 0;
int TrapError(Display*, XErrorEvent* event) {
  g_trappedError = event->error_code;
  return 0;
}

// Runs X requests with a handler that records errors instead of exiting; answers whether none
// occurred. The previous handler (the host's, in a plug-in) comes back afterwards.
template <typename F>
bool Trapped(Display* display, F&& requests) {
  std::lock_guard lock(g_trapMutex);
  XSync(display, False);
  g_trappedError = 0;
  auto* previous = XSetErrorHandler(TrapError);
  requests();
  XSync(display, False);
  XSetErrorHandler(previous);
  return g_trappedError == 0;
}

}  // namespace

bool RunTrappedX11(Display* display, const std::function<void()>& requests) { return Trapped(display, requests); }

namespace {

UINT VirtualKeyOf(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<UINT>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<UINT>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<UINT>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<UINT>(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<UINT>(0x60 + (sym - XK_KP_0));
  // Other printable characters: the key that types them on the layout.
  if (sym >= 0x20 && sym <= 0x7E) return VirtualKeyOfChar(static_cast<char>(sym));
  switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: return VK_TAB;
    // Typed or pasted text may break its lines with Linefeed.
    case XK_Return: case XK_KP_Enter: case XK_Linefeed: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_End: return VK_END;
    case XK_Home: return VK_HOME;
    case XK_Left: return VK_LEFT;
    case XK_Up: return VK_UP;
    case XK_Right: return VK_RIGHT;
    case XK_Down: return VK_DOWN;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: return VK_MENU;
    case XK_KP_Multiply: return 0x6A;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Subtract: return 0x6D;
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Divide: return 0x6F;
    default: return 0;
  }
}

WPARAM KeyFlags(unsigned state) {
  WPARAM flags = 0;
  if (state & Button1Mask) flags |= MK_LBUTTON;
  if (state & Button2Mask) flags |= MK_MBUTTON;
  if (state & Button3Mask) flags |= MK_RBUTTON;
  if (state & ShiftMask) flags |= MK_SHIFT;
  if (state & ControlMask) flags |= MK_CONTROL;
  return flags;
}

class CX11WindowBackend : public IWindowBackend {
 public:
  CX11WindowBackend(Display* display, CMessageLoop* loop)
      : m_display(display),
        m_loop(loop),
        m_xdnd(display, loop, [this] { return PointerKeyFlags(); }),
        m_xdndSource(display, [this](Window w) { return Find(w) != nullptr; }) {
    m_deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    m_protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    m_motifHintsAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    m_stateAtom = XInternAtom(display, "_NET_WM_STATE", False);
    m_skipTaskbarAtom = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    m_fullScreenAtom = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    m_wmCheckAtom = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    m_nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
    m_utf8Atom = XInternAtom(display, "UTF8_STRING", False);
    m_workAreaAtom = XInternAtom(display, "_NET_WORKAREA", False);
    // A held key repeats as presses alone, where the server can; else as release and press
    // pairs with one time, which Translate joins.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    XVisualInfo want{};
    want.screen = DefaultScreen(display);
    want.depth = 24;
    want.c_class = TrueColor;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &count);
    if (found && count > 0) m_visual = found[0].visual;
    if (found) XFree(found);
    if (auto* posix = dynamic_cast<CPosixMessageLoop*>(loop))
      // Events that a reply's read brought into Xlib's queue are handled before the loop waits.
      posix->WatchFileDescriptor(ConnectionNumber(display), [this] { Pump(); }, [this] { return QLength(m_display) > 0; });
  }

  ~CX11WindowBackend() override {
    HandToClipboardManager();
    if (auto* posix = dynamic_cast<CPosixMessageLoop*>(m_loop)) posix->UnwatchFileDescriptor(ConnectionNumber(m_display));
    if (m_gc) XFreeGC(m_display, m_gc);
    if (m_clipboardWindow) XDestroyWindow(m_display, m_clipboardWindow);
    if (m_blankCursor) XFreeCursor(m_display, m_blankCursor);
    for (const auto& [glyph, cursor] : m_shapeCursors) XFreeCursor(m_display, cursor);
    XCloseDisplay(m_display);
  }

  const char* GetName() const override { return "x11"; }

  bool CreateNative(HWND hwnd, std::uintptr_t nativeParent, const RECT& rect, bool visible, bool topLevel,
                    const std::string& title, std::uintptr_t& nativeId) override {
    if (!m_visual) return false;
    const Window parent = nativeParent ? static_cast<Window>(nativeParent) : DefaultRootWindow(m_display);
    Window window = 0;
    const bool ok = Trapped(m_display, [&] {
      XSetWindowAttributes attributes{};
      attributes.background_pixmap = None;  // every pixel comes from the surface
      attributes.border_pixel = 0;
      attributes.colormap = XCreateColormap(m_display, DefaultRootWindow(m_display), m_visual, AllocNone);
      attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                              ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | FocusChangeMask |
                              KeymapStateMask;
      window = XCreateWindow(m_display, parent, rect.left, rect.top, static_cast<unsigned>(std::max<LONG>(1, rect.right - rect.left)),
                             static_cast<unsigned>(std::max<LONG>(1, rect.bottom - rect.top)), 0, 24, InputOutput, m_visual,
                             CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes);
      if (topLevel) {
        WriteTitle(window, title);
        NameClient(window);
        XSetWMProtocols(m_display, window, &m_deleteAtom, 1);
        // Moves ask for the client's place (StyleNative keeps it so).
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PWinGravity;
        hints->win_gravity = StaticGravity;
        XSetWMNormalHints(m_display, window, hints);
        XFree(hints);
      }
      if (const Cursor shown = PointerCursor()) XDefineCursor(m_display, window, shown);
      if (visible) XMapWindow(m_display, window);
    });
    if (!ok) {
      if (window) Trapped(m_display, [&] { XDestroyWindow(m_display, window); });
      return false;
    }
    m_gc = m_gc ? m_gc : XCreateGC(m_display, window, 0, nullptr);
    m_windows[window] = hwnd;
    nativeId = window;
    if (!Find(parent)) {
      m_outer.insert(window);
      // Inside another program's window: its place on the screen is that window's business.
      if (nativeParent) Follow(window);
    }
    return true;
  }

  // What task bars and window rules tell a program's windows by: the class (the program's name
  // and "Wirebench"), the machine and the process that made the window.
  void NameClient(Window window) {
    XClassHint hint{};
    std::string name = program_invocation_short_name;
    if (name.empty()) name = "wirebench";
    std::string className = "Wirebench";
    hint.res_name = name.data();
    hint.res_class = className.data();
    XSetClassHint(m_display, window, &hint);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
      XTextProperty machine{};
      char* list[1] = {host};
      if (XStringListToTextProperty(list, 1, &machine)) {
        XSetWMClientMachine(m_display, window, &machine);
        XFree(machine.value);
      }
    }
    const long pid = static_cast<long>(getpid());
    XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }

  void DestroyNative(HWND, std::uintptr_t id) override {
    if (m_focusWhenShown == static_cast<Window>(id)) m_focusWhenShown = 0;
    m_windows.erase(static_cast<Window>(id));
    m_outer.erase(static_cast<Window>(id));
    m_skipTaskbar.erase(static_cast<Window>(id));
    m_fullScreen.erase(static_cast<Window>(id));
    Trapped(m_display, [&] { XDestroyWindow(m_display, static_cast<Window>(id)); });
  }

  // The keyboard follows the focus of our windows (a pop-up takes the keys while it is open); a
  // window that is not viewable yet (a dialog that a window manager has still to map) gets it once
  // it is shown, should it have the focus still.
  void FocusNative(std::uintptr_t id) override {
    if (!id) return;
    m_focusWhenShown = 0;
    Trapped(m_display, [&] {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(m_display, static_cast<Window>(id), &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(m_display, static_cast<Window>(id), RevertToParent, CurrentTime);
      else
        m_focusWhenShown = static_cast<Window>(id);
    });
  }

  void ShowNative(std::uintptr_t id, bool show) override {
    Trapped(m_display, [&] {
      if (show)
        XMapWindow(m_display, static_cast<Window>(id));
      else
        XUnmapWindow(m_display, static_cast<Window>(id));
    });
  }

  void ReparentNative(std::uintptr_t id, std::uintptr_t parent, int x, int y) override {
    const Window window = static_cast<Window>(id);
    Trapped(m_display, [&] {
      XReparentWindow(m_display, window, parent ? static_cast<Window>(parent) : DefaultRootWindow(m_display), x, y);
    });
    if (parent && Find(static_cast<Window>(parent))) {
      m_outer.erase(window);
      return;
    }
    m_outer.insert(window);
    Follow(window);
  }

  void MoveNative(std::uintptr_t id, const RECT& rect) override {
    Trapped(m_display, [&] {
      XMoveResizeWindow(m_display, static_cast<Window>(id), rect.left, rect.top,
                        static_cast<unsigned>(std::max<LONG>(1, rect.right - rect.left)),
                        static_cast<unsigned>(std::max<LONG>(1, rect.bottom - rect.top)));
    });
  }

  void ShapeNative(std::uintptr_t id, int width, int height, const std::vector<bool>& shown) override {
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(m_display, &eventBase, &errorBase)) return;
    // A bitmap of the mask: rows of whole bytes, the first pixel in the lowest bit.
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    std::vector<char> bits(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (shown[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])
          bits[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] |= static_cast<char>(1 << (x % 8));
    Trapped(m_display, [&] {
      const Window window = static_cast<Window>(id);
      const Pixmap mask = XCreateBitmapFromData(m_display, window, bits.data(), static_cast<unsigned>(width),
                                                static_cast<unsigned>(height));
      XShapeCombineMask(m_display, window, ShapeBounding, 0, 0, mask, ShapeSet);
      XFreePixmap(m_display, mask);
    });
  }

  void StyleNative(std::uintptr_t id, const CFrameStyle& style, int width, int height) override {
    const Window window = static_cast<Window>(id);
    if (style.popup) {
      // Override-redirect: no frame, no task-bar entry, exactly at its place on the root.
      Trapped(m_display, [&] {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(m_display, window, CWOverrideRedirect, &attributes);
      });
      return;
    }
    Trapped(m_display, [&] {
      XSizeHints* hints = XAllocSizeHints();
      // A dialog's placement (OwnerNative) stays.
      long supplied = 0;
      if (XGetWMNormalHints(m_display, window, hints, &supplied)) {
        const long kept = hints->flags & (USPosition | PWinGravity);
        const int gravity = hints->win_gravity;
        *hints = XSizeHints{};
        hints->flags = kept;
        hints->win_gravity = gravity;
      }
      // A move asks for the client's place, not the frame's (no creep by the frame's size
      // when a window is moved to where GetWindowRect says it is).
      hints->flags |= PWinGravity;
      hints->win_gravity = StaticGravity;
      if (!style.resizable && !m_fullScreen.contains(window)) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = std::max(1, width);
        hints->min_height = hints->max_height = std::max(1, height);
      } else if (style.resizable && (style.minWidth > 0 || style.minHeight > 0)) {
        hints->flags |= PMinSize;
        hints->min_width = std::max(1, style.minWidth);
        hints->min_height = std::max(1, style.minHeight);
      }
      XSetWMNormalHints(m_display, window, hints);
      XFree(hints);
      // The window manager's functions (the Motif hints' layout: flags, functions, decorations,
      // input mode, status): moving and closing always, resizing and the boxes by the style.
      constexpr unsigned long kFunctions = 1, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
      const unsigned long motif[5] = {kFunctions,
                                      kMove | kClose | (style.resizable ? kResize : 0) | (style.boxes ? kMinimize | kMaximize : 0),
                                      0, 0, 0};
      XChangeProperty(m_display, window, m_motifHintsAtom, m_motifHintsAtom, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(motif), 5);
      const Atom windowType = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
      if (style.dialog) {
        const Atom dialog = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(m_display, window, windowType, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dialog), 1);
      } else {
        XDeleteProperty(m_display, window, windowType);
      }
      if (style.taskbar)
        m_skipTaskbar.erase(window);
      else
        m_skipTaskbar.insert(window);
      WriteState(window);
    });
  }

  // Full screen through the window manager's state (_NET_WM_STATE_FULLSCREEN): a message to the
  // root window asks for it. Without a window manager nobody answers, so the window keeps the
  // state property itself and the window layer covers the screen.
  bool FullScreenNative(std::uintptr_t id, bool on) override {
    const Window window = static_cast<Window>(id);
    if (!window) return false;
    if (on)
      m_fullScreen.insert(window);
    else
      m_fullScreen.erase(window);
    bool managed = false;
    Trapped(m_display, [&] {
      managed = HasWindowManager();
      if (on && managed) {
        // A fixed frame's size hints would hold the window at its size.
        XSizeHints* hints = XAllocSizeHints();
        long supplied = 0;
        if (XGetWMNormalHints(m_display, window, hints, &supplied)) {
          hints->flags &= ~(PMinSize | PMaxSize);
          XSetWMNormalHints(m_display, window, hints);
        }
        XFree(hints);
      }
      if (!managed) WriteState(window);
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = m_stateAtom;
      event.xclient.format = 32;
      event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE
      event.xclient.data.l[1] = static_cast<long>(m_fullScreenAtom);
      event.xclient.data.l[2] = 0;
      event.xclient.data.l[3] = 1;  // asked by a normal application
      XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    });
    return managed;
  }

  void TitleNative(std::uintptr_t id, const std::string& title) override {
    Trapped(m_display, [&] { WriteTitle(static_cast<Window>(id), title); });
  }

  // A title (UTF-8) as desktops read it: _NET_WM_NAME holds the UTF-8 itself, and WM_NAME, for
  // those that read only that, a STRING (Latin-1) where the title fits one, else COMPOUND_TEXT.
  void WriteTitle(Window window, const std::string& title) {
    XChangeProperty(m_display, window, m_nameAtom, m_utf8Atom, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    std::string copy = title;
    char* list[1] = {copy.data()};
    XTextProperty name{};
    if (Xutf8TextListToTextProperty(m_display, list, 1, XStdICCTextStyle, &name) >= Success && name.value) {
      XSetWMName(m_display, window, &name);
      XFree(name.value);
    } else {
      XStoreName(m_display, window, title.c_str());
    }
  }

  // Transient for the owner's top-level window as the window manager knows it: the first of the
  // owner and its ancestors that the window manager manages (WM_STATE), else the one just below
  // the root. The window stays where the window layer put it (its client's corner, whatever
  // frame the window manager adds).
  void OwnerNative(std::uintptr_t id, std::uintptr_t ownerId) override {
    const Window window = static_cast<Window>(id);
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    Trapped(m_display, [&] {
      const Window root = DefaultRootWindow(m_display);
      Window owner = 0, top = static_cast<Window>(ownerId);
      for (Window at = top; at && at != root && !owner;) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, at, wmState, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success && type != None)
          owner = at;
        if (data) XFree(data);
        top = at;
        Window rootOf = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(m_display, at, &rootOf, &parent, &children, &n)) break;
        if (children) XFree(children);
        at = parent;
      }
      XSetTransientForHint(m_display, window, owner ? owner : top);
      XSizeHints* hints = XAllocSizeHints();
      long supplied = 0;
      if (!XGetWMNormalHints(m_display, window, hints, &supplied)) hints->flags = 0;
      hints->flags |= USPosition | PWinGravity;
      hints->win_gravity = StaticGravity;
      XSetWMNormalHints(m_display, window, hints);
      XFree(hints);
    });
  }

  void IconNative(std::uintptr_t id, const std::vector<std::uint32_t>& images) override {
    // Format 32 properties travel as longs.
    const std::vector<long> data(images.begin(), images.end());
    if (data.empty()) return;
    Trapped(m_display, [&] {
      XChangeProperty(m_display, static_cast<Window>(id), XInternAtom(m_display, "_NET_WM_ICON", False), XA_CARDINAL,
                      32, PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
    });
  }

  // The desktop's work area as the window manager publishes it, else the whole screen.
  bool WorkArea(std::uintptr_t, RECT& area) override {
    const Window root = DefaultRootWindow(m_display);
    ScreenRect(area);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, root, m_workAreaAtom, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success && data) {
      if (type == XA_CARDINAL && format == 32 && count >= 4) {
        const long* v = reinterpret_cast<const long*>(data);
        area = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])};
      }
      XFree(data);
    }
    return true;
  }

  bool ScreenRect(RECT& area) override {
    const int screen = DefaultScreen(m_display);
    area = RECT{0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)};
    return true;
  }

  // A hidden pointer is a blank cursor over each of our windows.
  void ShowPointer(bool show) override {
    m_pointerHidden = !show;
    DefinePointer();
  }

  // The shape goes to every window of ours: the pointer shows it over whichever it is in, and
  // the window it moves into chooses its own again.
  void SetPointerShape(std::uintptr_t cursor) override {
    m_pointerShape = cursor;
    DefinePointer();
  }

  bool SendKeyToTopLevel(std::uintptr_t nativeId, bool down, UINT vk, LPARAM lParam) override {
    // The ancestor just below the root window.
    Window top = static_cast<Window>(nativeId);
    for (;;) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(m_display, top, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      if (!parent || parent == root) break;
      top = parent;
    }
    if (top == static_cast<Window>(nativeId)) return false;
    // The key's code from its scan code (with the extended bit).
    unsigned keycode = X11KeyCodeOfScanCode(static_cast<UINT>((lParam >> 16) & 0x1FF));
    if (!keycode) {
      // A key made by ourselves: its code from the symbol of the character it types.
      const char c = CharOfVirtualKey(vk);
      if (c) keycode = XKeysymToKeycode(m_display, static_cast<KeySym>(static_cast<unsigned char>(c)));
    }
    if (!keycode) return false;
    XEvent event{};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.display = m_display;
    event.xkey.window = top;
    event.xkey.root = DefaultRootWindow(m_display);
    event.xkey.time = CurrentTime;
    event.xkey.keycode = keycode;
    event.xkey.same_screen = True;
    const bool sent = XSendEvent(m_display, top, True, down ? KeyPressMask : KeyReleaseMask, &event) != 0;
    XFlush(m_display);
    return sent;
  }
  void GrabPointer(std::uintptr_t nativeId, bool grab) override {
    if (grab)
      XGrabPointer(m_display, static_cast<Window>(nativeId), False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    else
      XUngrabPointer(m_display, CurrentTime);
    XFlush(m_display);
    PumpLater();  // the grab's reply may have brought the press's release into Xlib's queue
  }
  void GrabKeyboard(std::uintptr_t nativeId, bool grab) override {
    if (grab)
      XGrabKeyboard(m_display, static_cast<Window>(nativeId), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    else
      XUngrabKeyboard(m_display, CurrentTime);
    XFlush(m_display);
  }
  void WarpPointer(int x, int y) override {
    Trapped(m_display, [&] { XWarpPointer(m_display, 0, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y); });
  }

  bool QueryPointer(POINT& at) override {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask)) return false;
    at = POINT{rootX, rootY};
    return true;
  }

  bool IsForeignWindowAt(POINT screen) override {
    // The deepest window at the point, through the stacking of the root's children.
    const Window root = DefaultRootWindow(m_display);
    Window at = root, child = 0;
    int x = 0, y = 0;
    for (Window from = root; XTranslateCoordinates(m_display, root, from, screen.x, screen.y, &x, &y, &child) && child;
         from = child)
      at = child;
    return at != root && !Find(at);
  }

  void AcceptDrops(std::uintptr_t nativeId) override {
    if (nativeId) m_xdnd.MakeAware(static_cast<Window>(nativeId));
  }

  DWORD DragTextMove(std::uintptr_t, const std::string& utf8, DWORD keyState, POINT screen) override {
    const DWORD effect = m_xdndSource.Move(utf8, keyState, screen);
    PumpLater();  // finding the target under the point may have brought its status answer into Xlib's queue
    return effect;
  }
  DWORD DragTextDrop() override { return m_xdndSource.Drop(); }
  void DragTextCancel() override { m_xdndSource.Cancel(); }

  // The buttons and keys held now, as the flags of a mouse message.
  DWORD PointerKeyFlags() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask)) return 0;
    return static_cast<DWORD>(KeyFlags(mask));
  }

  bool HasClipboard() const override { return true; }

  bool ReadClipboard(const char* mimeType, std::vector<unsigned char>& out) override {
    // While the clipboard is ours, asking the owner would wait for ourselves: the content is here.
    if (m_clipboardWindow && XGetSelectionOwner(m_display, ClipboardAtom()) == m_clipboardWindow) {
      const std::string type(mimeType ? mimeType : "");
      if (type == "image/png") {
        out = m_clipboardPng;
        return !out.empty();
      }
      if (type != "UTF8_STRING" && type != "text/plain;charset=utf-8" && type != "STRING") return false;
      out.assign(m_clipboardText.begin(), m_clipboardText.end());
      return !out.empty();
    }
    return ReadX11Clipboard(m_display, mimeType, out);
  }

  // The clipboard is owned by a window of its own that is never shown; other programs ask it for
  // the text (UTF8_STRING, "text/plain;charset=utf-8", STRING, and TARGETS for the list).
  void WriteClipboardText(const std::string& utf8) override {
    if (!OwnClipboard()) return;
    m_clipboardText = utf8;
    m_clipboardPng.clear();
  }

  // A picture is offered as image/png alone; a large one goes in parts (INCR).
  void WriteClipboardPicture(const std::vector<unsigned char>& png) override {
    if (!OwnClipboard()) return;
    m_clipboardPng = png;
    m_clipboardText.clear();
  }

  bool OwnClipboard() {
    if (!m_clipboardWindow) {
      Trapped(m_display, [&] {
        m_clipboardWindow = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
      });
      if (!m_clipboardWindow) return false;
    }
    m_transfers.clear();
    Trapped(m_display, [&] { XSetSelectionOwner(m_display, ClipboardAtom(), m_clipboardWindow, CurrentTime); });
    XFlush(m_display);
    return true;
  }

  // At the end a clipboard manager, when one runs, takes a copy of what we own (SAVE_TARGETS),
  // answered here for at most two seconds.
  void HandToClipboardManager() {
    if (!m_clipboardWindow || XGetSelectionOwner(m_display, ClipboardAtom()) != m_clipboardWindow) return;
    const Atom manager = XInternAtom(m_display, "CLIPBOARD_MANAGER", False);
    if (XGetSelectionOwner(m_display, manager) == None) return;
    const Atom save = XInternAtom(m_display, "SAVE_TARGETS", False);
    XConvertSelection(m_display, manager, save, None, m_clipboardWindow, CurrentTime);
    XFlush(m_display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == SelectionNotify && event.xselection.requestor == m_clipboardWindow &&
            event.xselection.selection == manager)
          return;
        if (event.type == SelectionRequest && event.xany.window == m_clipboardWindow)
          AnswerSelectionRequest(event.xselectionrequest);
        if (event.type == PropertyNotify) ContinueTransfer(event.xproperty);
      }
      pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
      poll(&fd, 1, 50);
    }
  }

  void Present(std::uintptr_t id, const CWindowSurface& surface, const RECT& area) override {
    XImage* image = XCreateImage(m_display, m_visual, 24, ZPixmap, 0, reinterpret_cast<char*>(surface.pixels),
                                 static_cast<unsigned>(surface.width), static_cast<unsigned>(surface.height), 32, surface.width * 4);
    if (!image) return;
    image->byte_order = LSBFirst;
    Trapped(m_display, [&] {
      XPutImage(m_display, static_cast<Window>(id), m_gc, image, area.left, area.top, area.left, area.top,
                static_cast<unsigned>(area.right - area.left), static_cast<unsigned>(area.bottom - area.top));
    });
    image->data = nullptr;  // the surface stays the window layer's
    XDestroyImage(image);
    PumpLater();
  }

  bool ReadBack(std::uintptr_t id, CWindowSurface& surface) override { return Read(static_cast<Window>(id), 0, 0, surface); }

  // The root window's pixels over the window: what the screen shows there.
  bool ReadBackScreen(std::uintptr_t id, CWindowSurface& surface) override {
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(m_display, static_cast<Window>(id), DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
      return false;
    return Read(DefaultRootWindow(m_display), x, y, surface);
  }

  bool Read(Window window, int left, int top, CWindowSurface& surface) {
    XImage* image = nullptr;
    const bool ok = Trapped(m_display, [&] {
      image = XGetImage(m_display, window, left, top, static_cast<unsigned>(surface.width),
                        static_cast<unsigned>(surface.height), AllPlanes, ZPixmap);
    });
    if (!ok || !image) return false;
    for (int y = 0; y < surface.height; ++y)
      for (int x = 0; x < surface.width; ++x)
        surface.pixels[static_cast<size_t>(y) * static_cast<size_t>(surface.width) + static_cast<size_t>(x)] =
            static_cast<std::uint32_t>(XGetPixel(image, x, y)) | 0xFF000000u;
    XDestroyImage(image);
    return true;
  }

  void SyncAndPump() {
    XSync(m_display, False);
    Pump();
  }

  void Pump() {
    while (XPending(m_display) > 0) {
      XEvent event;
      XNextEvent(m_display, &event);
      Translate(event);
    }
  }

 private:
  // The cursor our windows show: the hidden pointer, else the shape; 0 for the default.
  Cursor PointerCursor() { return m_pointerHidden ? BlankCursor() : ShapeCursor(m_pointerShape); }

  // Every window of ours shows the pointer's cursor.
  void DefinePointer() {
    Trapped(m_display, [&] {
      const Cursor shown = PointerCursor();
      for (const auto& [window, hwnd] : m_windows) {
        if (shown)
          XDefineCursor(m_display, window, shown);
        else
          XUndefineCursor(m_display, window);
      }
    });
  }

  // The X cursor of a cursor id, made once; 0 for an id without a shape.
  Cursor ShapeCursor(std::uintptr_t id) {
    const unsigned glyph = CursorFontGlyph(id);
    if (glyph == kNoGlyph) return 0;
    if (glyph == kBlankGlyph) return BlankCursor();
    Cursor& made = m_shapeCursors[glyph];
    if (!made) made = XCreateFontCursor(m_display, glyph);
    return made;
  }

  Cursor BlankCursor() {
    if (!m_blankCursor) {
      static const char kEmpty[1] = {0};
      const Pixmap pixmap = XCreateBitmapFromData(m_display, DefaultRootWindow(m_display), kEmpty, 1, 1);
      XColor black{};
      m_blankCursor = XCreatePixmapCursor(m_display, pixmap, pixmap, &black, &black, 0, 0);
      XFreePixmap(m_display, pixmap);
    }
    return m_blankCursor;
  }

  // The window's state property as this back end keeps it: the task-bar entry and full screen.
  void WriteState(Window window) {
    std::vector<unsigned long> state;
    if (m_skipTaskbar.contains(window)) state.push_back(m_skipTaskbarAtom);
    if (m_fullScreen.contains(window)) state.push_back(m_fullScreenAtom);
    if (state.empty())
      XDeleteProperty(m_display, window, m_stateAtom);
    else
      XChangeProperty(m_display, window, m_stateAtom, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(state.data()), static_cast<int>(state.size()));
  }

  // A window manager that follows the desktop conventions names its check window on the root,
  // and the check window names itself.
  bool HasWindowManager() {
    const auto checkWindow = [&](Window of, Window& found) {
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      found = 0;
      if (XGetWindowProperty(m_display, of, m_wmCheckAtom, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                             &data) == Success && data) {
        if (type == XA_WINDOW && format == 32 && count == 1) found = static_cast<Window>(*reinterpret_cast<const long*>(data));
        XFree(data);
      }
      return found != 0;
    };
    Window check = 0, self = 0;
    return checkWindow(DefaultRootWindow(m_display), check) && checkWindow(check, self) && self == check;
  }

  Atom ClipboardAtom() { return XInternAtom(m_display, "CLIPBOARD", False); }

  // A program asks the clipboard window for its text: the text goes into the property it named
  // (in one piece; bounded by the largest clipboard text), and it hears that it is there.
  void AnswerSelectionRequest(const XSelectionRequestEvent& request) {
    XEvent reply = SelectionReplyTo(request);
    const Atom property = AnswerPropertyOf(request);
    const Atom targets = XInternAtom(m_display, "TARGETS", False);
    const Atom plain = XInternAtom(m_display, "text/plain;charset=utf-8", False);
    const Atom png = XInternAtom(m_display, "image/png", False);
    const bool picture = !m_clipboardPng.empty();
    Trapped(m_display, [&] {
      if (request.target == targets) {
        const Atom offered[] = {targets, m_utf8Atom, plain, XA_STRING};
        const Atom offeredPicture[] = {targets, png};
        XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(picture ? offeredPicture : offered), picture ? 2 : 4);
        reply.xselection.property = property;
      } else if (picture && request.target == png) {
        if (m_clipboardPng.size() <= kIncrPart) {
          XChangeProperty(m_display, request.requestor, property, png, 8, PropModeReplace, m_clipboardPng.data(),
                          static_cast<int>(m_clipboardPng.size()));
        } else {
          // In parts: the size first, then each part once the requestor deleted the one before.
          const long size = static_cast<long>(m_clipboardPng.size());
          XSelectInput(m_display, request.requestor, PropertyChangeMask);
          XChangeProperty(m_display, request.requestor, property, XInternAtom(m_display, "INCR", False), 32,
                          PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
          m_transfers.push_back(CTransfer{request.requestor, property, png, 0});
        }
        reply.xselection.property = property;
      } else if (!picture && (request.target == m_utf8Atom || request.target == plain || request.target == XA_STRING)) {
        std::string text = m_clipboardText;
        if (request.target == XA_STRING) text = Latin1Of(text);
        XChangeProperty(m_display, request.requestor, property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        reply.xselection.property = property;
      }
      XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    });
    XFlush(m_display);
  }

  // The next part of a transfer in parts, once the requestor deleted the last; an empty part ends it.
  // True when the event was a transfer's.
  bool ContinueTransfer(const XPropertyEvent& event) {
    if (event.state != PropertyDelete) return false;
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
      if (it->requestor != event.window || it->property != event.atom) continue;
      const size_t part = std::min(kIncrPart, m_clipboardPng.size() - std::min(it->offset, m_clipboardPng.size()));
      const bool ok = Trapped(m_display, [&] {
        XChangeProperty(m_display, it->requestor, it->property, it->type, 8, PropModeReplace,
                        m_clipboardPng.data() + it->offset, static_cast<int>(part));
        if (part == 0) XSelectInput(m_display, it->requestor, NoEventMask);
      });
      it->offset += part;
      if (part == 0 || !ok) m_transfers.erase(it);
      return true;
    }
    return false;
  }

  // UTF-8 as Latin-1: a character beyond it becomes '?'.
  static std::string Latin1Of(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++i;
      } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
        const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        out += code < 0x100 ? static_cast<char>(code) : '?';
        i += 2;
      } else {
        out += '?';
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
      }
    }
    return out;
  }

  // The window's client origin on the screen, from the server, reported to the window layer.
  void Place(Window window) {
    const HWND hwnd = Find(window);
    if (!hwnd) return;
    int x = 0, y = 0;
    Window child = 0;
    bool translated = false;
    Trapped(m_display, [&] {
      translated = XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child) != 0;
    });
    if (translated) OnNativeMoved(hwnd, POINT{x, y});
    PumpLater();  // the reply may have brought events into Xlib's queue
  }

  // The window's ancestors up to the root (a window manager's frame, a host's windows) tell us
  // when they move or change parents: then every window of ours is placed again.
  void Follow(Window window) {
    Trapped(m_display, [&] {
      const Window root = DefaultRootWindow(m_display);
      for (Window at = window;;) {
        Window rootOf = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, at, &rootOf, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (!parent || parent == root) break;
        if (!Find(parent) && !m_watched.contains(parent)) {
          // Added to what this connection hears of that window already (a clipboard transfer's).
          XWindowAttributes attributes{};
          if (XGetWindowAttributes(m_display, parent, &attributes)) {
            // Their focus changes too: the keyboard may be with a host's window that holds ours.
            XSelectInput(m_display, parent,
                         attributes.your_event_mask | StructureNotifyMask | FocusChangeMask | KeymapStateMask);
            m_watched.insert(parent);
          }
        }
        at = parent;
      }
    });
    Place(window);
  }

  // A watched ancestor of our windows moved, was resized, changed parents or went away.
  void OnAncestorChanged(const XEvent& event) {
    if (event.type == FocusOut) {
      if (LeftForGood(event.xfocus)) KeyboardLeft();
      return;
    }
    if (event.type == DestroyNotify) {
      m_watched.erase(event.xdestroywindow.window);
      return;
    }
    if (event.type != ConfigureNotify && event.type != ReparentNotify) return;
    const std::vector<Window> outer(m_outer.begin(), m_outer.end());
    for (const Window window : outer) {
      if (event.type == ReparentNotify)
        Follow(window);
      else
        Place(window);
    }
  }

  HWND Find(Window window) const {
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second;
  }

  // Events read while waiting for a reply sit in Xlib's queue, where the loop's poll does not
  // see them: take them on the next turn of the loop.
  void PumpLater() {
    if (QLength(m_display) > 0 && !m_pumpPosted) {
      m_pumpPosted = true;
      m_loop->Post([this] {
        m_pumpPosted = false;
        Pump();
      });
    }
  }

  void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    m_loop->PostMessage(MSG{hwnd, message, wParam, lParam, m_loop->Now()});
  }

  // The keys held follow the keyboard. Where it goes to another program's window, no key counts
  // as held, as their releases go elsewhere. Where it comes to a window of ours, or to another
  // program's window that holds ours (a host's), the server follows the focus event at once with
  // the keys the keyboard held at that moment (KeymapNotify): the table takes them then, in
  // their place among the key messages, whatever keys were pressed or let go since.
  void KeysHeldLater(std::vector<UINT> held) {
    m_loop->Post([held = std::move(held)] { OnNativeKeysHeld(held); });
  }

  void TakeKeymap(const XKeymapEvent& keymap) {
    std::vector<UINT> held;
    m_keysDown.reset();
    for (unsigned code = 8; code < 256; ++code) {
      if (!(static_cast<unsigned char>(keymap.key_vector[code / 8]) & (1u << (code % 8)))) continue;
      m_keysDown[code] = true;
      const KeySym sym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(code), 0, 0);
      UINT vk = VirtualKeyOf(sym);
      if (!vk) vk = VirtualKeyOfScanCode(ScanCodeOfX11KeyCode(code));
      if (vk) held.push_back(vk);
      if (vk == VK_MENU) held.push_back(sym == XK_Alt_R ? VK_RMENU : VK_LMENU);
    }
    KeysHeldLater(std::move(held));
  }

  // No key counts as held any more, here or in the window layer: their releases go elsewhere.
  void KeyboardLeft() {
    m_keysDown.reset();
    KeysHeldLater({});
  }

  // The keyboard went elsewhere for good: not for a grab, nor to a window inside this one, nor
  // to where the pointer is.
  static bool LeftForGood(const XFocusChangeEvent& focus) {
    return focus.mode == NotifyNormal && focus.detail != NotifyInferior && focus.detail != NotifyPointer;
  }

  // A release that the server's repeat of a held key made: the press of the same key at the
  // same time follows it at once (a server without detectable repeat).
  bool IsRepeatRelease(const XKeyEvent& release) {
    if (!m_keysDown[release.keycode & 0xFF] || XEventsQueued(m_display, QueuedAfterReading) == 0) return false;
    XEvent next;
    XPeekEvent(m_display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time &&
           next.xkey.window == release.window;
  }

  void Translate(XEvent& event) {
    // The keys held arrive right after the focus event they belong to.
    if (event.type == KeymapNotify) {
      if (m_keymapDue) TakeKeymap(event.xkeymap);
      m_keymapDue = false;
      return;
    }
    m_keymapDue = event.type == FocusIn;
    // The keyboard's map changed (another layout, or the keyboard of another device): the
    // symbols of the keys are read anew.
    if (event.type == MappingNotify) {
      if (event.xmapping.request != MappingPointer) XRefreshKeyboardMapping(&event.xmapping);
      return;
    }
    if (m_clipboardWindow && event.xany.window == m_clipboardWindow) {
      if (event.type == SelectionRequest) AnswerSelectionRequest(event.xselectionrequest);
      if (event.type == SelectionClear) {
        m_clipboardText.clear();
        m_clipboardPng.clear();
        m_transfers.clear();
      }
      return;
    }
    if (event.type == PropertyNotify && !m_transfers.empty() && ContinueTransfer(event.xproperty)) return;
    if (m_xdndSource.Handle(event)) return;
    if (m_watched.contains(event.xany.window) && !Find(event.xany.window)) {
      OnAncestorChanged(event);
      return;
    }
    const HWND hwnd = Find(event.xany.window);
    if (!hwnd) return;
    if (m_xdnd.Handle(event)) return;
    switch (event.type) {
      case Expose: {
        const RECT area{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                        event.xexpose.y + event.xexpose.height};
        if (CWnd* wnd = FromHandle(hwnd)) wnd->InvalidateRect(&area);
        break;
      }
      case ConfigureNotify:
        // A window manager's move of its frame arrives as a synthetic one; either way the server
        // says where the window is now.
        if (m_outer.contains(event.xconfigure.window)) Place(event.xconfigure.window);
        OnNativeResized(hwnd, event.xconfigure.width, event.xconfigure.height);
        break;
      case MapNotify:
        if (event.xmap.window == m_focusWhenShown) {
          m_focusWhenShown = 0;
          if (GetFocus() == hwnd)
            Trapped(m_display, [&] { XSetInputFocus(m_display, event.xmap.window, RevertToParent, CurrentTime); });
        }
        break;
      case ReparentNotify:
        // A window manager took the window into its frame (or gave it back).
        if (m_outer.contains(event.xreparent.window)) Follow(event.xreparent.window);
        break;
      case KeyPress:
      case KeyRelease: {
        const unsigned keycode = event.xkey.keycode & 0xFF;
        if (event.type == KeyRelease && IsRepeatRelease(event.xkey)) break;  // its press follows
        // A press of a key that is down already is its repeat.
        const bool repeat = event.type == KeyPress && m_keysDown[keycode];
        m_keysDown[keycode] = event.type == KeyPress;
        char text[8] = {};
        KeySym sym = 0;
        const int length = XLookupString(&event.xkey, text, sizeof text, &sym, nullptr);
        // The key is the one the unshifted symbol names (Shift+= is still the "=" key).
        const KeySym plain = XLookupKeysym(&event.xkey, 0);
        // The key's place on the keyboard, whatever the layout: its scan code, as Windows gives it.
        const UINT scan = ScanCodeOfX11KeyCode(event.xkey.keycode);
        UINT vk = VirtualKeyOf(plain ? plain : sym);
        // A letter or digit key whose symbol has no key of its own (the digit row of a French
        // layout) is named by its place, as Windows layouts name it.
        if (!vk) vk = VirtualKeyOfScanCode(scan);
        const bool alt = (event.xkey.state & Mod1Mask) != 0;
        const bool down = event.type == KeyPress;
        const bool extended = sym == XK_Alt_R || sym == XK_Control_R || (scan & kScanExtended);
        const LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | (extended ? KF_EXTENDED_BIT : 0) |
                              (down ? (repeat ? LPARAM{1} << 30 : 0) : (LPARAM{3} << 30));
        if (vk) Post(hwnd, alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP), vk, lParam);
        if (down && length == 1 && static_cast<unsigned char>(text[0]) >= 0x20)
          Post(hwnd, WM_CHAR, static_cast<unsigned char>(text[0]), lParam);
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        const auto& b = event.xbutton;
        const LPARAM at = MAKELPARAM(b.x, b.y);
        WPARAM flags = KeyFlags(b.state);
        if (b.button == 4 || b.button == 5) {
          if (event.type == ButtonPress)
            Post(hwnd, WM_MOUSEWHEEL, flags | (static_cast<WPARAM>(b.button == 4 ? 120 : 0xFFFF & -120) << 16),
                 MAKELPARAM(b.x_root, b.y_root));
          break;
        }
        const UINT base = b.button == 1 ? WM_LBUTTONDOWN : b.button == 3 ? WM_RBUTTONDOWN : b.button == 2 ? WM_MBUTTONDOWN : 0;
        if (!base) break;
        if (event.type == ButtonRelease) {
          Post(hwnd, base + 1, flags, at);
          break;
        }
        const bool twice = b.button == m_lastButton && b.window == m_lastWindow && b.time - m_lastTime < 500 &&
                           std::abs(b.x - m_lastX) < 4 && std::abs(b.y - m_lastY) < 4;
        m_lastButton = twice ? 0 : b.button;
        m_lastWindow = b.window;
        m_lastTime = b.time;
        m_lastX = b.x;
        m_lastY = b.y;
        Post(hwnd, twice && base != WM_MBUTTONDOWN ? base + 2 : base, flags, at);
        break;
      }
      case MotionNotify:
        Post(hwnd, WM_MOUSEMOVE, KeyFlags(event.xmotion.state), MAKELPARAM(event.xmotion.x, event.xmotion.y));
        break;
      case LeaveNotify:
        Post(hwnd, WM_MOUSELEAVE, 0, 0);
        break;
      case FocusOut:
        if (LeftForGood(event.xfocus)) {
          m_loop->Post([hwnd] { OnNativeFocusLost(hwnd); });
          KeyboardLeft();
        }
        break;
      case ClientMessage:
        if (event.xclient.message_type == m_protocolsAtom && static_cast<Atom>(event.xclient.data.l[0]) == m_deleteAtom)
          Post(hwnd, WM_CLOSE, 0, 0);
        break;
      default:
        break;
    }
  }

  Display* m_display;
  CMessageLoop* m_loop;
  CXdndTarget m_xdnd;
  CXdndSource m_xdndSource;
  Visual* m_visual = nullptr;
  GC m_gc = nullptr;
  Atom m_deleteAtom = 0, m_protocolsAtom = 0, m_motifHintsAtom = 0, m_stateAtom = 0, m_skipTaskbarAtom = 0, m_nameAtom = 0,
       m_utf8Atom = 0, m_workAreaAtom = 0, m_fullScreenAtom = 0, m_wmCheckAtom = 0;
  std::set<Window> m_skipTaskbar, m_fullScreen;  // what each window's state property holds
  Cursor m_blankCursor = 0;
  std::uintptr_t m_pointerShape = 0;
  std::map<unsigned, Cursor> m_shapeCursors;  // by font glyph
  Window m_clipboardWindow = 0;
  std::string m_clipboardText;  // UTF-8, while the clipboard window owns the clipboard
  std::vector<unsigned char> m_clipboardPng;  // or a picture
  // Pictures going to requestors in parts.
  static constexpr size_t kIncrPart = 256 * 1024;
  struct CTransfer {
    Window requestor;
    Atom property, type;
    size_t offset;
  };
  std::vector<CTransfer> m_transfers;
  bool m_pointerHidden = false;
  std::map<Window, HWND> m_windows;
  // Our windows without a parent of ours (on the root, in a window manager's frame, in a host's
  // window), and the other programs' windows around them whose moves we follow.
  std::set<Window> m_outer, m_watched;
  bool m_pumpPosted = false;
  bool m_keymapDue = false;  // the event before was a focus event, whose keys held follow
  Window m_focusWhenShown = 0;  // has the focus of the window layer, once it is viewable
  std::bitset<256> m_keysDown;  // by X key code, as our windows heard them
  unsigned m_lastButton = 0;
  Window m_lastWindow = 0;
  Time m_lastTime = 0;
  int m_lastX = 0, m_lastY = 0;
};

}  // namespace

std::unique_ptr<IWindowBackend> MakeX11WindowBackend(CMessageLoop* loop, const char* display, std::string& error) {
  Display* connection = XOpenDisplay(display);
  if (!connection) {
    const char* name = display ? display : std::getenv("DISPLAY");
    error = std::string("cannot open the X display ") + (name ? name : "(DISPLAY is not set)");
    return nullptr;
  }
  auto backend = std::make_unique<CX11WindowBackend>(connection, loop);
  return backend;
}

std::string WhyNoX11Display() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return "DISPLAY is not set";
  Display* connection = XOpenDisplay(nullptr);
  if (!connection) return std::string("the X display ") + name + " does not open";
  XCloseDisplay(connection);
  return std::string();
}

void PumpX11Events(IWindowBackend& backend) {
  if (auto* x11 = dynamic_cast<CX11WindowBackend*>(&backend)) x11->SyncAndPump();
}

}  // namespace wb
