// The editor part of wbvst3host: an X11 parent window as a host's editor window, the product's
// view attached to it (or to a window inside it, `inset` pixels from each edge, as hosts hold the
// view below their own bar), run for a while, read back and saved as a PNG, resized by the host, and
// removed. Every step prints one line that the checks read.
#include "tests/vst3host/EditorHost.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Vst3Host.h"

// After our headers: Xlib defines macros such as None, Status and Bool.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

using namespace wb::test;

// A view that may not be resized by the host keeps its window at its size: the window manager is
// told the least and the greatest size are both that size.
void FixWindowSize(Display* display, Window window, int width, int height, bool fixed) {
  XSizeHints hints{};
  hints.flags = PMinSize;
  hints.min_width = fixed ? std::max(1, width) : 1;
  hints.min_height = fixed ? std::max(1, height) : 1;
  if (fixed) {
    hints.flags |= PMaxSize;
    hints.max_width = hints.min_width;
    hints.max_height = hints.min_height;
  }
  XSetWMNormalHints(display, window, &hints);
}

// The host's frame: a resize request resizes the parent window and answers with onSize.
class PlugFrame : public HostObject<vst3::IPlugFrame> {
 public:
  PlugFrame(Display* display, Window parent, Window embed, int inset, bool fixed)
      : m_display(display), m_parent(parent), m_embed(embed), m_inset(inset), m_fixed(fixed) {}
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* size) override {
    if (!view || !size) return vst3::kInvalidArgument;
    ++requests;
    const int width = size->right - size->left, height = size->bottom - size->top;
    FixWindowSize(m_display, m_parent, width + 2 * m_inset, height + 2 * m_inset, m_fixed);
    XResizeWindow(m_display, m_parent, static_cast<unsigned>(width + 2 * m_inset),
                  static_cast<unsigned>(height + 2 * m_inset));
    if (m_embed != m_parent) XResizeWindow(m_display, m_embed, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return view->onSize(size);
  }
  int requests = 0;

 private:
  Display* m_display;
  Window m_parent, m_embed;
  int m_inset;
  bool m_fixed;
};

// The host window as the user drives it: closed through the window manager (WM_DELETE_WINDOW)
// or destroyed, and resized, which a view that may resize follows.
struct HostWindow {
  Display* display;
  Window parent;
  Atom deleteWindow;
  Window embed = 0;  // the window the view is attached to: the parent, or one inset in it
  int inset = 0;
  vst3::IPlugView* view = nullptr;
  bool resizable = false;
  bool closed = false;
  bool destroyed = false;
};

void PutU32(std::vector<unsigned char>& out, unsigned long v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  PutU32(out, data.size());
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
}

// An RGB PNG of the pixels (0xRRGGBB each).
bool WritePng(const char* path, int width, int height, const std::vector<unsigned long>& pixels) {
  std::vector<unsigned char> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const unsigned long p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      raw.push_back(static_cast<unsigned char>(p >> 16));
      raw.push_back(static_cast<unsigned char>(p >> 8));
      raw.push_back(static_cast<unsigned char>(p));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return false;
  packed.resize(packedSize);
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutU32(header, static_cast<unsigned long>(width));
  PutU32(header, static_cast<unsigned long>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && ok;
}

// The virtual key of an X key event: letters, digits, F1 to F12 and a few named keys; 0 else.
unsigned VirtualKeyOf(XKeyEvent& key) {
  const KeySym sym = XLookupKeysym(&key, 0);
  if (sym >= XK_a && sym <= XK_z) return static_cast<unsigned>('A' + (sym - XK_a));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<unsigned>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<unsigned>(0x70 + (sym - XK_F1));
  switch (sym) {
    case XK_Escape: return 0x1B;
    case XK_Return: return 0x0D;
    case XK_space: return 0x20;
    case XK_Tab: return 0x09;
    default: return 0;
  }
}

// The window's new size reaches the view when it may follow (its own rectangle unchanged: the
// size it asked for itself).
void FollowSize(HostWindow& host, int width, int height) {
  if (!host.view || !host.resizable) return;
  width -= 2 * host.inset;
  height -= 2 * host.inset;
  if (host.embed != host.parent)
    XResizeWindow(host.display, host.embed, static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)));
  vst3::ViewRect now{};
  host.view->getSize(&now);
  if (now.right - now.left == width && now.bottom - now.top == height) return;
  vst3::ViewRect wanted{0, 0, width, height};
  if (host.view->checkSizeConstraint(&wanted) != vst3::kResultTrue) return;
  if (wanted.right - wanted.left != width || wanted.bottom - wanted.top != height)
    XResizeWindow(host.display, host.parent, static_cast<unsigned>(wanted.right - wanted.left + 2 * host.inset),
                  static_cast<unsigned>(wanted.bottom - wanted.top + 2 * host.inset));
  host.view->onSize(&wanted);
}

// Runs the host window's events for a while, or until the user closes it; the keys its own
// window receives (those the product passed on) are printed.
void Pump(HostWindow& host, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    while (!host.destroyed && XPending(host.display) > 0) {
      XEvent event;
      XNextEvent(host.display, &event);
      if (event.type == KeyPress || event.type == KeyRelease) {
        std::printf("host key %s %u\n", event.type == KeyPress ? "down" : "up", VirtualKeyOf(event.xkey));
        std::fflush(stdout);
      } else if (event.type == ClientMessage && event.xclient.window == host.parent &&
                 static_cast<Atom>(event.xclient.data.l[0]) == host.deleteWindow) {
        host.closed = true;
      } else if (event.type == DestroyNotify && event.xdestroywindow.window == host.parent) {
        host.closed = host.destroyed = true;
      } else if (event.type == ConfigureNotify && event.xconfigure.window == host.parent) {
        FollowSize(host, event.xconfigure.width, event.xconfigure.height);
      }
    }
    if (host.closed) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
}

// Pump for the time (or until the window is closed) while the audio runs as wall time passes,
// printing the peak out of each half second.
void PumpWithAudio(HostWindow& host, double seconds, const EditorAudio& audio) {
  if (!audio) return Pump(host, seconds);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto last = start;
  auto report = start + std::chrono::milliseconds(500);
  float peak = 0.0f;
  for (;;) {
    Pump(host, 0.0);
    if (host.closed) return;
    const auto now = Clock::now();
    peak = std::max(peak, audio(std::chrono::duration<double>(now - last).count()));
    last = now;
    if (now >= report) {
      std::printf("editor level out: %.2f dBFS\n", peak > 0.0f ? 20.0 * std::log10(peak) : -200.0);
      std::fflush(stdout);
      peak = 0.0f;
      report += std::chrono::milliseconds(500);
    }
    if (now - start >= std::chrono::duration<double>(seconds)) return;
  }
}

// The children of the parent window and the size of the first.
int Children(Display* display, Window parent, unsigned& width, unsigned& height) {
  Window root = 0, up = 0, *children = nullptr;
  unsigned count = 0;
  width = height = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return -1;
  if (count > 0) {
    int x = 0, y = 0;
    unsigned border = 0, depth = 0;
    XGetGeometry(display, children[0], &root, &x, &y, &width, &height, &border, &depth);
  }
  if (children) XFree(children);
  return static_cast<int>(count);
}

// Saves what the parent window shows of its top-left width x height pixels as a PNG (no more
// than the window has: a window manager may have kept it smaller).
bool Screenshot(Display* display, Window parent, int width, int height, const char* path) {
  Window root = 0;
  int x0 = 0, y0 = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (XGetGeometry(display, parent, &root, &x0, &y0, &w, &h, &border, &depth)) {
    width = std::min(width, static_cast<int>(w));
    height = std::min(height, static_cast<int>(h));
  }
  if (width <= 0 || height <= 0) return true;
  XImage* image = XGetImage(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return true;
  std::vector<unsigned long> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = XGetPixel(image, x, y);
  XDestroyImage(image);
  if (!WritePng(path, width, height, pixels)) {
    std::fprintf(stderr, "wbvst3host: cannot write %s\n", path);
    return false;
  }
  std::printf("screenshot: %s\n", path);
  return true;
}

// The screenshot's path with a word before its extension ("OUT-resized.png").
std::string Beside(const char* screenshot, const char* word) {
  std::string path(screenshot);
  const size_t dot = path.rfind('.');
  path.insert(dot == std::string::npos ? path.size() : dot, std::string("-") + word);
  return path;
}

// A host that lays the view out wider than it asked: the windows filled with the marker colour,
// resized to the offered width and the size given through onSize; the view's answer printed and
// what the window shows then saved.
bool OfferWidth(HostWindow& host, vst3::IPlugView* view, int width, int height, const char* screenshot) {
  constexpr unsigned long kMarker = 0xFF00FF;
  Display* display = host.display;
  for (const Window w : {host.parent, host.embed}) {
    XSetWindowBackground(display, w, kMarker);
    XClearWindow(display, w);
  }
  FixWindowSize(display, host.parent, width + 2 * host.inset, height + 2 * host.inset, false);
  XResizeWindow(display, host.parent, static_cast<unsigned>(width + 2 * host.inset),
                static_cast<unsigned>(height + 2 * host.inset));
  if (host.embed != host.parent) XResizeWindow(display, host.embed, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display, False);
  vst3::ViewRect offered{0, 0, width, height};
  view->onSize(&offered);
  Pump(host, 0.3);
  vst3::ViewRect size{};
  view->getSize(&size);
  unsigned cw = 0, ch = 0;
  Children(display, host.embed, cw, ch);
  std::printf("offered: %d x %d, view %d x %d, window %u x %u\n", width, height, size.right - size.left,
              size.bottom - size.top, cw, ch);
  std::fflush(stdout);
  return !screenshot || Screenshot(display, host.embed, width, height, Beside(screenshot, "offered").c_str());
}

// The program's class, machine and process on its top-level window, as desktops tell windows apart.
void NameClient(Display* display, Window window) {
  std::string name = "wbvst3host", className = "Wbvst3host";
  XClassHint hint{};
  hint.res_name = name.data();
  hint.res_class = className.data();
  XSetClassHint(display, window, &hint);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
    XTextProperty machine{};
    char* list[1] = {host};
    if (XStringListToTextProperty(list, 1, &machine)) {
      XSetWMClientMachine(display, window, &machine);
      XFree(machine.value);
    }
  }
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

// The title (UTF-8, a product's name may be any) as desktops read it: _NET_WM_NAME holds the
// UTF-8 itself, WM_NAME a STRING (Latin-1) where it fits one, else COMPOUND_TEXT.
void WriteTitle(Display* display, Window window, const std::string& title) {
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  std::string copy = title;
  char* list[1] = {copy.data()};
  XTextProperty name{};
  if (Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &name) >= Success && name.value) {
    XSetWMName(display, window, &name);
    XFree(name.value);
  } else {
    XStoreName(display, window, title.c_str());
  }
}

}  // namespace

int RunEditor(vst3::IEditController* controller, double seconds, const char* screenshot, const EditorAudio& audio,
              int inset, int offeredWidth, const std::string& plugin) {
  if (!controller) {
    std::fprintf(stderr, "wbvst3host: the product has no edit controller\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "wbvst3host: cannot open the X display for --editor\n");
    return 1;
  }
  // The host's editor window, black until the product draws into it.
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
  const std::string title = (plugin.empty() ? std::string() : plugin + " - ") + "wbvst3host editor";
  WriteTitle(display, parent, title);
  NameClient(display, parent);
  XSelectInput(display, parent, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  HostWindow host{display, parent, XInternAtom(display, "WM_DELETE_WINDOW", False)};
  XSetWMProtocols(display, parent, &host.deleteWindow, 1);
  host.inset = std::max(0, inset);
  host.embed = host.inset ? XCreateSimpleWindow(display, parent, host.inset, host.inset, 64, 64, 0, 0, 0) : parent;
  if (host.embed != parent) XMapWindow(display, host.embed);
  const Window embed = host.embed;

  vst3::IPlugView* view = controller->createView("editor");
  if (!view) {
    std::fprintf(stderr, "wbvst3host: the product made no editor view\n");
    XCloseDisplay(display);
    return 1;
  }
  const bool x11 = view->isPlatformTypeSupported("X11EmbedWindowID") == vst3::kResultTrue;
  std::printf("editor: X11EmbedWindowID %s\n", x11 ? "supported" : "not supported");
  host.resizable = view->canResize() == vst3::kResultTrue;
  std::printf("editor resizing: %s\n", host.resizable ? "follows the host" : "fixed size");
  PlugFrame frame(display, parent, embed, host.inset, !host.resizable);
  view->setFrame(&frame);
  vst3::ViewRect size{};
  view->getSize(&size);
  const int width = size.right - size.left, height = size.bottom - size.top;
  std::printf("editor size: %d x %d\n", width, height);
  // The window opens at the view's size, which the user may change only when the view follows.
  FixWindowSize(display, parent, width + 2 * host.inset, height + 2 * host.inset, !host.resizable);
  XResizeWindow(display, parent, static_cast<unsigned>(std::max(1, width + 2 * host.inset)),
                static_cast<unsigned>(std::max(1, height + 2 * host.inset)));
  if (embed != parent)
    XResizeWindow(display, embed, static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)));
  XMapWindow(display, parent);
  XSync(display, False);
  const vst3::tresult attached = view->attached(reinterpret_cast<void*>(embed), "X11EmbedWindowID");
  std::printf("attached: %s\n", attached == vst3::kResultOk ? "ok" : "failed");
  std::fflush(stdout);
  host.view = view;
  PumpWithAudio(host, seconds, audio);
  if (host.closed) {
    // The user closed the window: the view goes, and the host ends.
    std::printf("editor closed by the user\n");
    host.view = nullptr;
    view->removed();
    view->setFrame(nullptr);
    view->release();
    if (!host.destroyed) XDestroyWindow(display, parent);
    XCloseDisplay(display);
    return 0;
  }
  host.view = nullptr;

  unsigned cw = 0, ch = 0;
  const int children = Children(display, embed, cw, ch);
  std::printf("child windows: %d, %u x %u\n", children, cw, ch);
  int status = 0;
  if (screenshot && !Screenshot(display, embed, width, height, screenshot)) status = 1;
  if (offeredWidth > 0) {
    host.view = view;
    if (!OfferWidth(host, view, offeredWidth, height, screenshot)) status = 1;
    host.view = nullptr;
  }

  // The host resizes its window (the view says whether it may); the product's window follows.
  vst3::ViewRect bigger{0, 0, width + 40, height + 30};
  view->checkSizeConstraint(&bigger);
  // The host lets its window take the new size (a window manager holds it to the size hints)
  // and waits until it has it.
  FixWindowSize(display, parent, bigger.right + 2 * host.inset, bigger.bottom + 2 * host.inset, !host.resizable);
  XResizeWindow(display, parent, static_cast<unsigned>(bigger.right + 2 * host.inset),
                static_cast<unsigned>(bigger.bottom + 2 * host.inset));
  for (int k = 0; k < 200; ++k) {
    Window root = 0;
    int x0 = 0, y0 = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XSync(display, False);
    if (XGetGeometry(display, parent, &root, &x0, &y0, &w, &h, &border, &depth) &&
        static_cast<int>(w) == bigger.right + 2 * host.inset && static_cast<int>(h) == bigger.bottom + 2 * host.inset)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (embed != parent) XResizeWindow(display, embed, static_cast<unsigned>(bigger.right), static_cast<unsigned>(bigger.bottom));
  view->onSize(&bigger);
  Pump(host, 0.05);
  Children(display, embed, cw, ch);
  view->getSize(&size);
  std::printf("resized: view %d x %d, window %u x %u\n", size.right - size.left, size.bottom - size.top, cw, ch);
  // What the window shows at its new size, beside the first screenshot ("-resized" before the
  // extension).
  if (screenshot && !Screenshot(display, embed, bigger.right - bigger.left, bigger.bottom - bigger.top,
                                Beside(screenshot, "resized").c_str()))
    status = 1;

  const vst3::tresult removed = view->removed();
  Pump(host, 0.05);
  const int left = Children(display, embed, cw, ch);
  std::printf("removed: %s, child windows left: %d\n", removed == vst3::kResultOk ? "ok" : "failed", left);
  view->setFrame(nullptr);
  view->release();

  // A host that hands over a window id that does not exist (any more) must not lose its process.
  if (vst3::IPlugView* stray = controller->createView("editor")) {
    const vst3::tresult a = stray->attached(reinterpret_cast<void*>(std::uintptr_t{0x3FFFFFF1}), "X11EmbedWindowID");
    Pump(host, 0.05);
    const vst3::tresult r = stray->removed();
    std::printf("missing parent: attached %s, removed %s\n", a == vst3::kResultOk ? "ok" : "failed",
                r == vst3::kResultOk ? "ok" : "failed");
    stray->release();
  }
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
  return status;
}
