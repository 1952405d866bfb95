// The key table of the X11 window layer follows the keyboard where the keyboard goes, for a view
// inside another program's window (a host's), on an Xvfb of the test's own: keys held when the
// keyboard leaves count as released, and a key held when it comes back counts as held. The other
// program is a second X connection of the test's own; xdotool presses and releases the keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/MessageLoop_posix.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "tests/support/X11WindowLayer.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>

namespace {

// Runs xdotool's words on the display; whether it succeeded.
bool Xdotool(const std::string& display, const std::string& words) {
  return std::system(("DISPLAY=" + display + " xdotool " + words + " >/dev/null 2>&1").c_str()) == 0;
}

// Whether the key's state in the window layer came to be `held` (the layer's loop handles the X
// events in its own time; the bound is far beyond a loaded machine's delays).
bool KeyComesTo(wb::CPosixMessageLoop& loop, int vk, bool held) {
  using std::chrono::milliseconds;
  return wb::test::ComesToHold(loop, [&] { return IsKeyDown(vk) == held; }, milliseconds(10), milliseconds(20000));
}

TEST(KeyboardX11, TheKeysHeldFollowTheKeyboardInAHostsWindow) {
  wb::test::XvfbServer xvfb;
  wb::CPosixMessageLoop loop;
  ASSERT_EQ(wb::test::StartX11WindowLayer(xvfb, loop), "");
  // The host: its window with the view inside, and a window of another program beside it.
  Display* host = XOpenDisplay(xvfb.Display().c_str());
  ASSERT_NE(host, nullptr);
  const Window root = DefaultRootWindow(host);
  const Window holder = XCreateSimpleWindow(host, root, 100, 100, 300, 200, 0, 0, 0);
  const Window other = XCreateSimpleWindow(host, root, 600, 100, 200, 200, 0, 0, 0);
  XMapWindow(host, holder);
  XMapWindow(host, other);
  XSync(host, False);
  CWnd view;
  std::uintptr_t id = 0;
  loop.Send([&] {
    view.Create(RECT{0, 0, 100, 100}, nullptr, holder, true);
    id = view.GetNativeId();
  });
  ASSERT_NE(id, 0u);
  // The pointer rests on the view: the keys typed while the host's window has the keyboard reach it.
  ASSERT_TRUE(Xdotool(xvfb.Display(), "mousemove 150 150"));
  const auto focusOn = [&](Window window) {
    XSetInputFocus(host, window, RevertToParent, CurrentTime);
    XSync(host, False);
  };
  focusOn(holder);
  ASSERT_TRUE(Xdotool(xvfb.Display(), "keydown alt"));
  EXPECT_TRUE(KeyComesTo(loop, VK_MENU, true));
  EXPECT_TRUE(KeyComesTo(loop, VK_LMENU, true));
  // The keyboard goes to the other program, where Alt is let go; it comes back.
  focusOn(other);
  ASSERT_TRUE(Xdotool(xvfb.Display(), "keyup alt"));
  focusOn(holder);
  EXPECT_TRUE(KeyComesTo(loop, VK_MENU, false));
  EXPECT_TRUE(KeyComesTo(loop, VK_LMENU, false));
  // Ctrl pressed while the other program has the keyboard counts once it is back, and its
  // release on the view ends it.
  focusOn(other);
  ASSERT_TRUE(Xdotool(xvfb.Display(), "keydown ctrl"));
  EXPECT_TRUE(KeyComesTo(loop, VK_CONTROL, false));
  focusOn(holder);
  EXPECT_TRUE(KeyComesTo(loop, VK_CONTROL, true));
  ASSERT_TRUE(Xdotool(xvfb.Display(), "keyup ctrl"));
  EXPECT_TRUE(KeyComesTo(loop, VK_CONTROL, false));
  loop.Send([&] { view.DestroyWindow(); });
  XCloseDisplay(host);
  loop.Stop();
  wb::SetWindowBackend(nullptr);
}

}  // namespace
