// Reading the CLIPBOARD selection over an X connection: the owner is asked to convert it to the
// MIME type into a property of a window of our own, then the property is read, in parts when the
// owner answers INCR (large contents), each part within a second.
#include <poll.h>

#include <chrono>
#include <climits>

#include "platform/Clipboard.h"
#include "platform/ClipboardX11.h"

// After our headers: Xlib defines macros such as None, Status and Bool.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace wb {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPartTimeout = std::chrono::seconds(1);

// Waits for an event of the type at the window (and, for property changes, a new value of the
// property); false when none comes before the deadline.
bool WaitForEvent(Display* display, Window window, int type, Atom property, XEvent& event) {
  const auto deadline = Clock::now() + kPartTimeout;
  XFlush(display);
  for (;;) {
    while (XCheckTypedWindowEvent(display, window, type, &event)) {
      if (type != PropertyNotify || (event.xproperty.atom == property && event.xproperty.state == PropertyNewValue))
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

// Reads and deletes the property; false when it is missing or the content grows past the limit.
bool TakeProperty(Display* display, Window window, Atom property, Atom& type, std::vector<BYTE>& out, size_t& added) {
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  added = 0;
  if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &items,
                         &after, &data) != Success)
    return false;
  if (type == None) return false;  // no such property
  bool ok = true;
  if (data && format == 8) {
    if (out.size() + items > kMaxClipboardBytes) {
      ok = false;
    } else {
      out.insert(out.end(), data, data + items);
      added = items;
    }
  } else if (data && format == 32 && items == 1) {
    added = 0;  // the INCR announcement carries a size, which is not needed
  }
  if (data) XFree(data);
  return ok;
}

}  // namespace

bool ReadX11Clipboard(Display* display, const char* mimeType, std::vector<BYTE>& out) {
  out.clear();
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  if (XGetSelectionOwner(display, clipboard) == None) return false;
  const Atom target = XInternAtom(display, mimeType, False);
  const Atom property = XInternAtom(display, "WIREBENCH_CLIPBOARD", False);
  const Atom incr = XInternAtom(display, "INCR", False);
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, window, PropertyChangeMask);
  XConvertSelection(display, clipboard, target, property, window, CurrentTime);
  XEvent event;
  bool ok = WaitForEvent(display, window, SelectionNotify, None, event) && event.xselection.property != None;
  // The owner's writing of its answer left a property change in the queue: it is no part.
  while (XCheckTypedWindowEvent(display, window, PropertyNotify, &event)) {
  }
  Atom type = None;
  size_t added = 0;
  if (ok) ok = TakeProperty(display, window, property, type, out, added);
  if (ok && type == incr) {
    // The owner writes the content part by part, each once the previous one is deleted; an empty
    // part ends it.
    out.clear();
    for (;;) {
      if (!WaitForEvent(display, window, PropertyNotify, property, event) ||
          !TakeProperty(display, window, property, type, out, added)) {
        ok = false;
        break;
      }
      if (added == 0) break;
    }
  } else if (ok && type != target) {
    ok = false;
  }
  XDestroyWindow(display, window);
  XFlush(display);
  if (!ok) out.clear();
  return ok && !out.empty();
}

}  // namespace wb
