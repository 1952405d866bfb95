// The window layer on the headless back end: creation sends WM_CREATE then WM_SIZE; invalid
// areas join into one WM_PAINT; a device context draws into the surface that CaptureWindow reads
// back; a destroyed window gets no late message or timer; SendMessage and PostMessage from another
// thread run on the window's loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "platform/InputHooks.h"
#include "platform/MessageLoop_headless.h"
#include "platform/MessageLoop_posix.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/WindowBackend_headless.h"
#include "platform/gdiplus/Gdiplus.h"

namespace {

class CRecordingWnd : public CWnd {
 public:
  std::vector<UINT> messages;
  std::vector<RECT> painted;
  std::vector<UINT_PTR> timers;
  std::thread::id lastThread;
  Gdiplus::ARGB fill = 0xFF336699;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    lastThread = std::this_thread::get_id();
    return CWnd::WindowProc(message, wParam, lParam);
  }

 protected:
  void OnPaint() override {
    CPaintDC dc(this);
    painted.push_back(dc.m_ps.rcPaint);
    Gdiplus::SolidBrush brush(fill);
    if (dc.GetGraphics()) dc.GetGraphics()->FillRectangle(&brush, 0.0f, 0.0f, 4.0f, 3.0f);
  }
  void OnTimer(UINT_PTR id) override { timers.push_back(id); }
};

struct HeadlessWindows : ::testing::Test {
  HeadlessWindows() { wb::SetWindowBackend(wb::MakeHeadlessWindowBackend()); }
  ~HeadlessWindows() override { wb::SetWindowBackend(nullptr); }
  wb::CHeadlessMessageLoop loop;
};

TEST_F(HeadlessWindows, CreationSizesAndPaintsOnce) {
  CRecordingWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 8, 6}, nullptr, 0, true));
  ASSERT_GE(wnd.messages.size(), 2u);
  EXPECT_EQ(wnd.messages[0], WM_CREATE);
  EXPECT_EQ(wnd.messages[1], WM_SIZE);
  // Three invalidations before the loop runs: one paint of their union.
  const RECT a{1, 1, 2, 2}, b{5, 4, 7, 5};
  wnd.painted.clear();
  loop.PumpMessages();
  wnd.painted.clear();
  wnd.InvalidateRect(&a);
  wnd.InvalidateRect(&b);
  wnd.InvalidateRect(&a);
  loop.PumpMessages();
  ASSERT_EQ(wnd.painted.size(), 1u);
  EXPECT_EQ(wnd.painted[0], (RECT{1, 1, 7, 5}));

  std::unique_ptr<Gdiplus::Bitmap> shot(wb::CaptureWindow(wnd.GetSafeHwnd()));
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->GetWidth(), 8u);
  EXPECT_EQ(shot->GetHeight(), 6u);
  Gdiplus::ARGB inside = 0, outside = 0;
  shot->GetPixel(3, 2, &inside);
  shot->GetPixel(5, 2, &outside);
  EXPECT_EQ(inside, 0xFF336699u);
  EXPECT_EQ(outside, 0xFF000000u);

  // A new size: WM_SIZE, a surface of that size.
  wnd.MoveWindow(0, 0, 20, 10);
  RECT client;
  wnd.GetClientRect(&client);
  EXPECT_EQ(client, (RECT{0, 0, 20, 10}));
  EXPECT_EQ(wnd.messages.back(), WM_SIZE);
}

TEST_F(HeadlessWindows, ADestroyedWindowGetsNoLateMessageOrTimer) {
  const int before = wb::CountWindows();
  auto wnd = std::make_unique<CRecordingWnd>();
  ASSERT_TRUE(wnd->Create(RECT{0, 0, 4, 4}, nullptr, 0, false));
  const HWND hwnd = wnd->GetSafeHwnd();
  EXPECT_EQ(wb::CountWindows(), before + 1);
  wnd->SetTimer(7, 10);
  loop.AdvanceTime(25);
  EXPECT_EQ(wnd->timers, (std::vector<UINT_PTR>{7, 7}));
  wnd->PostMessage(WM_USER + 1);
  wnd.reset();  // destroyed with a message and a timer still waiting
  EXPECT_EQ(wb::CountWindows(), before);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(loop.HasTimer(hwnd, 7));
  loop.AdvanceTime(50);  // nothing reaches the freed object (ASan would say so)
  EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
  // A new window never takes the old handle.
  CRecordingWnd other;
  ASSERT_TRUE(other.Create(RECT{0, 0, 4, 4}, nullptr, 0, false));
  EXPECT_NE(other.GetSafeHwnd(), hwnd);
}

// Full screen on a desktop without window manager: the window layer covers the whole screen
// (the headless desktop's 1280 x 1024) and gives back the old place and size; a child window
// and a second request of the same state change nothing.
TEST_F(HeadlessWindows, FullScreenCoversTheScreenAndRestores) {
  CRecordingWnd top, child;
  ASSERT_TRUE(top.Create(RECT{10, 20, 210, 120}, nullptr, 0, true, true, "Top"));
  ASSERT_TRUE(child.Create(RECT{5, 5, 45, 35}, &top, 0, true));
  EXPECT_EQ(child.GetTopLevelParent(), &top);
  EXPECT_EQ(top.GetTopLevelParent(), &top);
  struct Step {
    CRecordingWnd* wnd;
    bool on;
    bool full;  // the top-level window's state afterwards
    RECT rect;  // its rectangle afterwards
    bool sized;  // WM_SIZE reached it
  };
  const Step steps[] = {
      {&top, true, true, RECT{0, 0, 1280, 1024}, true},
      {&top, true, true, RECT{0, 0, 1280, 1024}, false},
      {&child, true, true, RECT{0, 0, 1280, 1024}, false},
      {&top, false, false, RECT{10, 20, 210, 120}, true},
      {&top, false, false, RECT{10, 20, 210, 120}, false},
  };
  for (const Step& step : steps) {
    top.messages.clear();
    step.wnd->SetFullScreen(step.on);
    RECT rect;
    top.GetWindowRect(&rect);
    EXPECT_EQ(top.IsFullScreen(), step.full);
    EXPECT_FALSE(child.IsFullScreen());
    EXPECT_EQ(rect, step.rect);
    EXPECT_EQ(std::count(top.messages.begin(), top.messages.end(), WM_SIZE), step.sized ? 1 : 0);
  }
}

// Where the desktop reports a window without a parent of ours (a window manager's frame moved it,
// a host's window around it moved), every screen conversion counts from there; until then (and
// headless, where nobody reports) the window's rectangle is its screen place.
TEST_F(HeadlessWindows, TheReportedScreenPlaceIsWhereEveryConversionCounts) {
  CRecordingWnd top, child, embedded;
  ASSERT_TRUE(top.Create(RECT{10, 20, 410, 320}, nullptr, 0, true, true, "top"));
  ASSERT_TRUE(child.Create(RECT{30, 40, 130, 140}, &top, 0, true));
  // Inside another program's window (its id only) at 500, 600 of it.
  ASSERT_TRUE(embedded.Create(RECT{500, 600, 600, 650}, nullptr, 0x1234, true));
  struct Case {
    CRecordingWnd* moved;  // reported at `at` (none: nothing reported)
    POINT at;
    CRecordingWnd* wnd;
    POINT client;
    POINT screen;     // ClientToScreen of `client`
    RECT windowRect;  // GetWindowRect
  };
  const Case cases[] = {
      {nullptr, {}, &top, {1, 2}, {11, 22}, RECT{10, 20, 410, 320}},
      {nullptr, {}, &child, {1, 2}, {41, 62}, RECT{30, 40, 130, 140}},
      {nullptr, {}, &embedded, {1, 2}, {501, 602}, RECT{500, 600, 600, 650}},
      // A window manager put the top window's client area at 200, 108: its children go with it.
      {&top, {200, 108}, &top, {1, 2}, {201, 110}, RECT{200, 108, 600, 408}},
      {nullptr, {}, &child, {1, 2}, {231, 150}, RECT{30, 40, 130, 140}},
      // The host's window around the embedded one moved: its place in the host stays.
      {&embedded, {700, 500}, &embedded, {1, 2}, {701, 502}, RECT{500, 600, 600, 650}},
  };
  for (const Case& c : cases) {
    if (c.moved) wb::OnNativeMoved(c.moved->GetSafeHwnd(), c.at);
    POINT p = c.client;
    c.wnd->ClientToScreen(&p);
    EXPECT_EQ(p.x, c.screen.x);
    EXPECT_EQ(p.y, c.screen.y);
    c.wnd->ScreenToClient(&p);
    EXPECT_EQ(p.x, c.client.x);
    EXPECT_EQ(p.y, c.client.y);
    RECT r;
    c.wnd->GetWindowRect(&r);
    EXPECT_EQ(r, c.windowRect);
    EXPECT_EQ(WindowFromPoint(c.screen), c.wnd->GetSafeHwnd());
  }
  // The window moved by the program goes where it asked until the desktop says otherwise.
  top.MoveWindow(300, 150, 400, 300);
  POINT p{0, 0};
  child.ClientToScreen(&p);
  EXPECT_EQ(p.x, 330);
  EXPECT_EQ(p.y, 190);
}

// A back end that reports a window's screen place as soon as it makes it (the X11 one does for a
// window inside another program's window) at 700, 500.
class CPlacingBackend : public wb::CHeadlessWindowBackend {
 public:
  bool CreateNative(HWND hwnd, std::uintptr_t nativeParent, const RECT& rect, bool visible, bool topLevel,
                    const std::string& title, std::uintptr_t& nativeId) override {
    const bool made = CHeadlessWindowBackend::CreateNative(hwnd, nativeParent, rect, visible, topLevel, title, nativeId);
    if (made && nativeParent) wb::OnNativeMoved(hwnd, POINT{700, 500});
    return made;
  }
};

// The place reported while the window is made counts for a window inside another program's
// window as for one reported later: its rectangle stays the one in that window (a view resized
// in place is moved to where GetWindowRect says), its client origin is on the screen there.
TEST(PlacedWindows, AWindowInAnotherProgramsWindowKeepsItsPlaceInItWhenReportedAtOnce) {
  wb::SetWindowBackend(std::make_unique<CPlacingBackend>());
  wb::CHeadlessMessageLoop loop;
  {
    CRecordingWnd embedded;
    ASSERT_TRUE(embedded.Create(RECT{24, 24, 124, 74}, nullptr, 0x1234, true));
    RECT r;
    embedded.GetWindowRect(&r);
    EXPECT_EQ(r, (RECT{24, 24, 124, 74}));
    POINT p{0, 0};
    embedded.ClientToScreen(&p);
    EXPECT_EQ(p.x, 700);
    EXPECT_EQ(p.y, 500);
  }
  wb::SetWindowBackend(nullptr);
}

// The start-up's hooks on headless windows. A back end that says whether another program's
// window lies at the pointer.
class CForeignAtBackend : public wb::CHeadlessWindowBackend {
 public:
  bool foreign = false;
  bool IsForeignWindowAt(POINT) override { return foreign; }
};

class CInputWnd : public CWnd {
 public:
  std::vector<std::pair<UINT, WPARAM>> heard;  // key, character and wheel messages with their wParam
  LPARAM lastLParam = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if ((message >= WM_KEYDOWN && message <= WM_SYSKEYUP) || message == WM_CHAR || message == WM_MOUSEWHEEL) {
      heard.emplace_back(message, wParam);
      lastLParam = lParam;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

struct InputHooks : ::testing::Test {
  InputHooks() {
    auto owned = std::make_unique<CForeignAtBackend>();
    backend = owned.get();
    wb::SetWindowBackend(std::move(owned));
    wb::InstallInputHooks();
  }
  ~InputHooks() override {
    wb::RemoveInputHooks();
    wb::SetWindowBackend(nullptr);
  }
  CForeignAtBackend* backend;
  wb::CHeadlessMessageLoop loop;
};

// A wheel message sent to the top window while the pointer rests at a point: the window that
// hears it, and the position it carries.
TEST_F(InputHooks, TheWheelGoesToTheWindowOfOursUnderThePointer) {
  CInputWnd top, child, other;
  ASSERT_TRUE(top.Create(RECT{0, 0, 200, 200}, nullptr, 0, true));
  ASSERT_TRUE(child.Create(RECT{50, 50, 150, 150}, &top, 0, true));
  ASSERT_TRUE(other.Create(RECT{300, 0, 400, 100}, nullptr, 0, true));
  struct Case {
    const char* name;
    POINT pointer;
    CWnd* capture;
    bool foreign;
    CInputWnd* hears;
  } cases[] = {
      {"over the child", {60, 70}, nullptr, false, &child},
      {"over another top window", {310, 20}, nullptr, false, &other},
      {"over the target itself", {10, 10}, nullptr, false, &top},
      {"over no window", {250, 250}, nullptr, false, &top},
      {"while the top window holds the mouse", {60, 70}, &top, false, &top},
      {"while the child holds the mouse", {310, 20}, &child, false, &top},
      {"over another program's window", {60, 70}, nullptr, true, &top},
  };
  const WPARAM notch = WPARAM{120} << 16;
  for (const Case& c : cases) {
    for (CInputWnd* w : {&top, &child, &other}) w->heard.clear();
    SetCursorPos(c.pointer.x, c.pointer.y);
    if (c.capture) c.capture->SetCapture();
    backend->foreign = c.foreign;
    top.PostMessage(WM_MOUSEWHEEL, notch, MAKELPARAM(1, 2));
    loop.PumpMessages();
    if (c.capture) c.capture->ReleaseCapture();
    for (CInputWnd* w : {&top, &child, &other})
      EXPECT_EQ(w->heard.size(), w == c.hears ? 1u : 0u) << c.name;
    const LPARAM carried = c.hears == &top ? MAKELPARAM(1, 2) : MAKELPARAM(c.pointer.x, c.pointer.y);
    EXPECT_EQ(c.hears->lastLParam, carried) << c.name;
  }
}

// A key sent to a window goes to the window that has the focus when it is dispatched, where that
// window lies inside it (a key that reached the desktop's top window before a click gave a child
// the focus); a focus elsewhere leaves it where it was sent.
TEST_F(InputHooks, AKeyGoesToTheFocusInsideTheWindowItWasSentTo) {
  CInputWnd top, child, grandchild, other;
  ASSERT_TRUE(top.Create(RECT{0, 0, 200, 200}, nullptr, 0, true));
  ASSERT_TRUE(child.Create(RECT{50, 50, 150, 150}, &top, 0, true));
  ASSERT_TRUE(grandchild.Create(RECT{10, 10, 40, 40}, &child, 0, true));
  ASSERT_TRUE(other.Create(RECT{300, 0, 400, 100}, nullptr, 0, true));
  struct Case {
    const char* name;
    CInputWnd* focus;
    CInputWnd* sentTo;
    CInputWnd* hears;
  } cases[] = {
      {"the focus is a child", &child, &top, &child},
      {"the focus is a child's child", &grandchild, &top, &grandchild},
      {"the focus is the window itself", &top, &top, &top},
      {"the focus is another top window", &other, &top, &top},
      {"the focus is the window's parent", &top, &child, &child},
  };
  using Heard = std::vector<std::pair<UINT, WPARAM>>;
  const Heard key{{WM_KEYDOWN, 'Z'}, {WM_CHAR, 'z'}};
  for (const Case& c : cases) {
    for (CInputWnd* w : {&top, &child, &grandchild, &other}) w->heard.clear();
    c.focus->SetFocus();
    c.sentTo->PostMessage(WM_KEYDOWN, 'Z', 1);
    c.sentTo->PostMessage(WM_CHAR, 'z', 1);
    loop.PumpMessages();
    for (CInputWnd* w : {&top, &child, &grandchild, &other}) EXPECT_EQ(w->heard, w == c.hears ? key : Heard{}) << c.name;
  }
}

// The key table as a back end reports the keyboard (it came back holding Ctrl and the left Alt;
// it went to another program): the keys held then, whatever messages came before.
TEST_F(InputHooks, TheKeyTableTakesTheKeyboardTheBackEndReports) {
  CInputWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 20, 20}, nullptr, 0, true));
  wnd.PostMessage(WM_KEYDOWN, VK_SHIFT, 1);
  loop.PumpMessages();
  EXPECT_TRUE(IsKeyDown(VK_SHIFT));
  wb::OnNativeKeysHeld({VK_CONTROL, VK_MENU, VK_LMENU});
  EXPECT_FALSE(IsKeyDown(VK_SHIFT));
  EXPECT_TRUE(IsKeyDown(VK_CONTROL) && IsKeyDown(VK_MENU) && IsKeyDown(VK_LMENU));
  EXPECT_FALSE(IsKeyDown(VK_RMENU));
  wb::OnNativeKeysHeld({});
  for (const int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LMENU}) EXPECT_FALSE(IsKeyDown(vk)) << vk;
}

// Key messages as a keyboard sends them for keys held down: the ones the window hears.
TEST_F(InputHooks, AHeldModifierGivesOneKeyDown) {
  CInputWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 20, 20}, nullptr, 0, true));
  constexpr LPARAM kFirst = 1, kRepeat = 1 | (LPARAM{1} << 30), kUp = static_cast<LPARAM>(0xC0000001u);
  using Heard = std::vector<std::pair<UINT, WPARAM>>;
  struct Case {
    const char* name;
    UINT down, up;
    WPARAM vk;
    Heard heard;
  } cases[] = {
      {"Shift", WM_KEYDOWN, WM_KEYUP, VK_SHIFT, {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYUP, VK_SHIFT}}},
      {"Ctrl", WM_KEYDOWN, WM_KEYUP, VK_CONTROL, {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYUP, VK_CONTROL}}},
      {"Alt", WM_SYSKEYDOWN, WM_SYSKEYUP, VK_MENU, {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}}},
      {"a letter repeats", WM_KEYDOWN, WM_KEYUP, 'A',
       {{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, 'A'}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
  };
  for (const Case& c : cases) {
    wnd.heard.clear();
    wnd.PostMessage(c.down, c.vk, kFirst);
    wnd.PostMessage(c.down, c.vk, kRepeat);
    wnd.PostMessage(c.down, c.vk, kRepeat);
    wnd.PostMessage(c.up, c.vk, kUp);
    loop.PumpMessages();
    EXPECT_EQ(wnd.heard, c.heard) << c.name;
  }
}

TEST(WindowThreads, SendMessageFromAnotherThreadRunsOnTheWindowsLoop) {
  wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  wb::CPosixMessageLoop loop;
  ASSERT_TRUE(loop.Start(false));
  CRecordingWnd wnd;
  std::thread::id loopThread;
  loop.Send([&] {
    loopThread = std::this_thread::get_id();
    wnd.Create(RECT{0, 0, 4, 4}, nullptr, 0, false);
  });
  ASSERT_TRUE(IsWindow(wnd.GetSafeHwnd()));
  SendMessage(wnd.GetSafeHwnd(), WM_USER + 2, 0, 0);
  EXPECT_EQ(wnd.lastThread, loopThread);
  // A message posted to the window from this thread (which has no loop) waits in the window's.
  wnd.lastThread = {};
  EXPECT_TRUE(PostMessage(wnd.GetSafeHwnd(), WM_USER + 3, 0, 0));
  std::vector<UINT> seen;
  loop.Send([&] { seen = wnd.messages; });  // after the posted message
  EXPECT_EQ(seen.back(), static_cast<UINT>(WM_USER + 3));
  EXPECT_EQ(wnd.lastThread, loopThread);
  loop.Send([&] { wnd.DestroyWindow(); });
  loop.Stop();
  wb::SetWindowBackend(nullptr);
}

TEST(WindowRects, IntersectAndUnion) {
  struct Case {
    RECT a, b, intersection, joined;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}},  // touching: no common part
      {{0, 0, 0, 0}, {2, 3, 4, 5}, {0, 0, 0, 0}, {2, 3, 4, 5}},          // an empty one counts for nothing
  };
  for (const Case& c : cases) {
    CRect i, u;
    i.IntersectRect(c.a, c.b);
    u.UnionRect(c.a, c.b);
    EXPECT_EQ(static_cast<RECT>(i), c.intersection);
    EXPECT_EQ(static_cast<RECT>(u), c.joined);
  }
}

}  // namespace
