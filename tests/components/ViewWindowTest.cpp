// The view window: its client size, frame and title per style, Escape and the close box hiding
// it (output 1 false), a redraw request invalidating whole pixels, the painted view, and the
// mouse kinds 0-10 with the capture, in the headless window layer and on an X display of the
// test's own driven by xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/PanelEdit.h"
#include "components/gui/ViewWindow.h"
#include "components/gui/WindowSteering.h"
#include "editor/controls/PanelControls.h"
#include "model/GuiMouseEvent.h"
#include "model/PanelControlsFace.h"
#include "platform/MessageLoop_headless.h"
#include "platform/MessageLoop_posix.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/WindowBackend.h"
#include "platform/gdiplus/Gdiplus.h"
#include "tests/support/MakeKind.h"
#include "tests/support/RunShell.h"
#include "tests/support/TestKinds.h"
#include "tests/support/X11WindowLayer.h"
#include "tests/support/XvfbServer.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

struct Seen {
  int kind;
  float x, y, wheel;
  bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{kind " << s.kind << " at " << s.x << "," << s.y << " wheel " << s.wheel << "}";
}

// Below the window: records the mouse events, takes the capture on a left press when told to,
// and fills the grid area (1, 1, 2, 2) red.
class CViewWindowBelow : public wbtest::CPinned {
 public:
  explicit CViewWindowBelow(CInstCustom* parent) : CPinned(parent, {View}, {}) {}
  std::vector<Seen> events;
  bool captureOnPress = false;
  std::function<void()> onPress;  // after the capture is taken
  void L2R_TriggerIdMouse(DWORD, CGuiMouseEvent* e, WORD) override {
    events.push_back({e->m_kind, e->m_x, e->m_y, e->m_wheel});
    if (captureOnPress && e->m_kind == CGuiMouseEvent::LeftDown) GetInput(0)->R2L_SetCapture(NewTriggerId());
    if (onPress && e->m_kind == CGuiMouseEvent::LeftDown) onPress();
  }
  void L2R_TriggerIdDraw(DWORD, Gdiplus::Graphics* g, Gdiplus::PointF* offset, float scale, const Gdiplus::RectF*, int,
                         WORD) override {
    Gdiplus::SolidBrush red(0xFFFF0000u);
    g->FillRectangle(&red, 1 * scale - offset->X, 1 * scale - offset->Y, 2 * scale, 2 * scale);
  }
  void Redraw(Gdiplus::RectF area) { GetInput(0)->R2L_RedrawArea(NewTriggerId(), &area); }
};

struct ViewWindowRig {
  wbtest::Schematic s;
  CInstViewWindow* window = wbtest::MakeKind<CInstViewWindow>(TypeIds::ViewWindow, s.root());
  CProbe* show = s.Probe({}, {Boolean});
  CProbe* width = s.Probe({}, {Int});
  CProbe* height = s.Probe({}, {Int});
  CProbe* style = s.Probe({}, {Int});
  CProbe* title = s.Probe({}, {String});
  CProbe* visible = s.Probe({Boolean}, {});
  CViewWindowBelow* below = s.Add(new CViewWindowBelow(s.root()));
  CViewWindowBelow* other = s.Add(new CViewWindowBelow(s.root()));

  ViewWindowRig() {
    s.Add(window);
    CProbe* inputs[] = {show, width, height, style, title};
    for (int i = 0; i < 5; ++i) s.Link(inputs[i], 0, window, i);
    s.Link(window, 1, visible, 0);
    s.Link(window, 0, other, 0);
    s.Link(window, 0, below, 0);  // the last link hears the mouse first
  }
  void Set(bool shown, int w, int h, int st, const char* text) {
    show->boolean = shown;
    width->integer = w;
    height->integer = h;
    style->integer = st;
    title->text = text;
  }
  void Trigger(int input) { window->L2R_TriggerId(window->NewTriggerId(), static_cast<WORD>(input)); }
  CWnd* Wnd() { return window->GetWindow(); }
  RECT Client() {
    RECT r{};
    Wnd()->GetClientRect(&r);
    return r;
  }
  void Send(UINT message, WPARAM w, LPARAM l) { Wnd()->SendMessage(message, w, l); }
  void Clear() {
    below->events.clear();
    other->events.clear();
  }
};

Gdiplus::ARGB PixelAt(Gdiplus::Bitmap* picture, int x, int y) {
  Gdiplus::ARGB c = 0;
  picture->GetPixel(x, y, &c);
  return c | 0xFF000000u;
}

TEST(ViewWindow, SizeFrameAndTitleFollowTheInputsAndHiddenChangesWait) {
  wb::CHeadlessMessageLoop loop(true);
  ViewWindowRig rig;
  struct Case {
    int width, height, style;
    RECT client;
    CFrameStyle frame;
  };
  const Case cases[] = {
      {-5, 100, 0, RECT{0, 0, 0, 100}, CFrameStyle{false, false, false}},
      {120, 80, 1, RECT{0, 0, 120, 80}, CFrameStyle{true, false, false}},
      {160, 90, 2, RECT{0, 0, 160, 90}, CFrameStyle{true, true, true}},
      {64, 32, 7, RECT{0, 0, 64, 32}, CFrameStyle{true, true, true}},
  };
  for (const Case& c : cases) {
    rig.Set(true, c.width, c.height, c.style, "Scope");
    rig.Trigger(0);
    EXPECT_EQ(rig.Client(), c.client) << "style " << c.style;
    EXPECT_EQ(rig.Wnd()->GetFrameStyle(), c.frame) << "style " << c.style;
    EXPECT_EQ(rig.Wnd()->GetWindowText(), "Scope");
  }
  EXPECT_TRUE(rig.window->R2L_GetBoolean(1, 1));
  ASSERT_EQ(rig.visible->triggers.size(), 1u);
  // Centred on the desktop's work area when it was shown (0 pixels wide then), not moved since.
  RECT placed;
  rig.Wnd()->GetWindowRect(&placed);
  const RECT work = wb::GetWorkArea(rig.Wnd()->GetSafeHwnd());
  EXPECT_EQ(placed.left, (work.right - work.left) / 2);
  EXPECT_EQ(placed.top, (work.bottom - work.top - 100) / 2);
  // The view area is the client area in grid units.
  EXPECT_EQ(*rig.window->R2L_GetViewArea(1, 0), Gdiplus::RectF(0, 0, 8, 4));

  // Escape hides it; output 1 fires and reads false; the close box hides it as well.
  rig.Send(WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_FALSE(rig.Wnd()->IsWindowVisible());
  EXPECT_FALSE(rig.window->R2L_GetBoolean(1, 1));
  EXPECT_EQ(rig.visible->triggers.size(), 2u);
  rig.Trigger(0);
  rig.Send(WM_CLOSE, 0, 0);
  EXPECT_FALSE(rig.window->IsShown());
  EXPECT_NE(rig.Wnd()->GetSafeHwnd(), nullptr);

  // Hidden, inputs 1 to 4 change nothing; the next trigger on input 0 applies them.
  rig.show->boolean = false;
  rig.width->integer = 300;
  rig.title->text = "Later";
  for (int input = 1; input <= 4; ++input) rig.Trigger(input);
  EXPECT_EQ(rig.Client(), (RECT{0, 0, 64, 32}));
  rig.Trigger(0);
  EXPECT_EQ(rig.Client(), (RECT{0, 0, 300, 32}));
  EXPECT_EQ(rig.Wnd()->GetWindowText(), "Later");
  EXPECT_FALSE(rig.window->IsShown());
}

TEST(ViewWindow, PaintsTheViewOverWhiteAndARedrawAreaInvalidatesWholePixels) {
  wb::CHeadlessMessageLoop loop(true);
  ViewWindowRig rig;
  rig.Set(true, 40, 40, 1, "");
  rig.Trigger(0);
  loop.AdvanceTime(0);
  RECT invalid;
  EXPECT_FALSE(rig.Wnd()->GetUpdateRect(&invalid));
  std::unique_ptr<Gdiplus::Bitmap> picture(wb::CaptureWindow(rig.Wnd()->GetSafeHwnd()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(PixelAt(picture.get(), 2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(picture.get(), 12, 12), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(picture.get(), 23, 23), 0xFFFF0000u);
  EXPECT_EQ(PixelAt(picture.get(), 24, 24), 0xFFFFFFFFu);

  rig.below->Redraw(Gdiplus::RectF(0.5f, 0.5f, 1.0f, 1.0f));
  EXPECT_TRUE(rig.Wnd()->GetUpdateRect(&invalid));
  EXPECT_EQ(invalid, (RECT{4, 4, 12, 12}));
  loop.AdvanceTime(0);
  // The window area below is the window's, in its pixels.
  Gdiplus::RectF area(1, 2, 3, 4);
  const CSchematicControlArea* control = rig.below->GetInput(0)->R2L_GetWndArea(1, &area, 2.0f);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->owner, rig.window);
  EXPECT_EQ(control->area, Gdiplus::RectF(8, 16, 24, 32));
  EXPECT_EQ(control->zoom, 2.0f);
  EXPECT_EQ(control->window, rig.Wnd());
  // Hidden, a redraw invalidates nothing.
  rig.Send(WM_KEYDOWN, VK_ESCAPE, 1);
  rig.below->Redraw(Gdiplus::RectF(0.5f, 0.5f, 1.0f, 1.0f));
  EXPECT_FALSE(rig.Wnd()->GetUpdateRect(&invalid));
}

TEST(ViewWindow, MouseKindsGoDownTheViewAndThroughTheCapturedLinkOnly) {
  wb::CHeadlessMessageLoop loop(true);
  ViewWindowRig rig;
  rig.Set(true, 80, 80, 1, "");
  rig.Trigger(0);
  POINT origin{0, 0};
  rig.Wnd()->ClientToScreen(&origin);
  const auto at = [](int x, int y) { return MAKELPARAM(x, y); };
  const WPARAM wheelDown = static_cast<WPARAM>(0xFFFF & -240) << 16;
  struct Step {
    UINT message;
    WPARAM w;
    LPARAM l;
    std::vector<Seen> below, other;  // what each receives
  };
  const std::vector<Step> steps = {
      {WM_MOUSEMOVE, 0, at(16, 24), {{3, 2, 3, 0}}, {{3, 2, 3, 0}}},
      {WM_LBUTTONDOWN, 0, at(8, 8), {{0, 1, 1, 0}}, {{0, 1, 1, 0}}},
      {WM_LBUTTONUP, 0, at(8, 8), {{1, 1, 1, 0}}, {{1, 1, 1, 0}}},
      {WM_LBUTTONDBLCLK, 0, at(4, 4), {{0, 0.5f, 0.5f, 0}, {7, 0.5f, 0.5f, 0}}, {{0, 0.5f, 0.5f, 0}, {7, 0.5f, 0.5f, 0}}},
      {WM_LBUTTONUP, 0, at(4, 4), {{1, 0.5f, 0.5f, 0}}, {{1, 0.5f, 0.5f, 0}}},
      {WM_RBUTTONDOWN, 0, at(8, 16), {{5, 1, 2, 0}}, {{5, 1, 2, 0}}},
      {WM_RBUTTONUP, 0, at(8, 16), {{6, 1, 2, 0}}, {{6, 1, 2, 0}}},
      {WM_RBUTTONDBLCLK, 0, at(8, 16), {{5, 1, 2, 0}, {8, 1, 2, 0}}, {{5, 1, 2, 0}, {8, 1, 2, 0}}},
      {WM_RBUTTONUP, 0, at(8, 16), {{6, 1, 2, 0}}, {{6, 1, 2, 0}}},
      {WM_MOUSEWHEEL, wheelDown, at(origin.x + 40, origin.y + 8), {{9, 5, 1, -2}}, {{9, 5, 1, -2}}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    rig.Clear();
    rig.Send(steps[i].message, steps[i].w, steps[i].l);
    EXPECT_EQ(rig.below->events, steps[i].below) << "step " << i;
    EXPECT_EQ(rig.other->events, steps[i].other) << "step " << i;
  }
  EXPECT_FALSE(rig.Wnd()->HasCapture());

  // The capture: taken on the press, moves, wheels and the release go to the captured link
  // only; the release ends the press there (kind 2) and nowhere else, so that an element under
  // the pointer hears no release of a press it never had.
  rig.below->captureOnPress = true;
  const std::vector<Step> captured = {
      {WM_LBUTTONDOWN, 0, at(8, 8), {{0, 1, 1, 0}}, {{0, 1, 1, 0}}},
      {WM_MOUSEMOVE, 0, at(24, 8), {{4, 3, 1, 0}}, {}},
      {WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, at(origin.x + 24, origin.y + 8), {{10, 3, 1, 1}}, {}},
      {WM_LBUTTONUP, 0, at(24, 8), {{2, 3, 1, 0}}, {}},
      {WM_MOUSEMOVE, 0, at(16, 8), {{3, 2, 1, 0}}, {{3, 2, 1, 0}}},
      {WM_LBUTTONUP, 0, at(16, 8), {{1, 2, 1, 0}}, {{1, 2, 1, 0}}},
  };
  for (size_t i = 0; i < captured.size(); ++i) {
    rig.Clear();
    rig.Send(captured[i].message, captured[i].w, captured[i].l);
    EXPECT_EQ(rig.below->events, captured[i].below) << "captured step " << i;
    EXPECT_EQ(rig.other->events, captured[i].other) << "captured step " << i;
    if (i == 0) EXPECT_TRUE(rig.Wnd()->HasCapture());
  }
  // Leaving: a move where the pointer is, then one outside every area; a second leave is not
  // awaited and sends nothing.
  rig.Clear();
  rig.Send(WM_MOUSELEAVE, 0, 0);
  ASSERT_EQ(rig.below->events.size(), 2u);
  EXPECT_EQ(rig.below->events[1], (Seen{3, -124.875f, -124.875f, 0}));
  rig.Clear();
  rig.Send(WM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(rig.below->events.empty());
  // Hidden, nothing goes down.
  rig.Send(WM_KEYDOWN, VK_ESCAPE, 1);
  rig.Send(WM_LBUTTONDOWN, 0, at(8, 8));
  EXPECT_TRUE(rig.below->events.empty());
}

// A drop list that a press in the view window opens: the window tracks its menu, letting go of
// the mouse and forgetting the captured link first, so that the release after the menu is a
// plain one that goes down the view, not the end of a press through a stale link. Another window
// that took the mouse for the pressed component (the schematic window) lets go of it as well, so
// that the next press goes to the window under the pointer.
TEST(ViewWindow, ADropListsMenuEndsThePressThatOpenedIt) {
  wb::CHeadlessMessageLoop loop(true);
  IPanelControls* const before = wb::PanelControls();
  wb::InstallPanelControls();
  ViewWindowRig rig;
  auto* list = wbtest::MakeKind<CInstGuiDropList>(TypeIds::GuiDropList, rig.s.root());
  rig.s.Add(list);
  rig.s.Link(rig.window, 0, list, 0);
  CProbe* items = rig.s.Probe({}, {String});
  items->text = "a,b,c";
  rig.s.Link(items, 0, list, 3);
  rig.Set(true, 80, 80, 1, "");
  rig.Trigger(0);
  POINT origin{0, 0};
  rig.Wnd()->ClientToScreen(&origin);

  struct Shown {
    size_t entries;
    POINT screen;
    CWnd* owner;
    bool held;           // the window held the mouse while the menu showed
    bool heldElsewhere;  // another window did
  };
  std::vector<Shown> shown;
  CMenu::Tracker old = CMenu::SetTracker([&](const CMenu& menu, POINT screen, CWnd* owner) {
    shown.push_back({menu.GetItems().size(), screen, owner, rig.Wnd()->HasCapture(), GetCapture() != nullptr});
    return wb::kFirstDropListCommand + 1;  // b
  });
  CWnd elsewhere;
  ASSERT_TRUE(elsewhere.Create(RECT{200, 20, 300, 120}, nullptr, 0, true));
  rig.below->captureOnPress = true;
  rig.below->onPress = [&] {
    elsewhere.SetCapture();
    list->L2R_TriggerId(list->NewTriggerId(), 4);
  };
  rig.Send(WM_LBUTTONDOWN, 0, MAKELPARAM(8, 8));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].entries, 3u);
  EXPECT_EQ(shown[0].screen.x, origin.x);  // the list's point (0, 0) of the view
  EXPECT_EQ(shown[0].screen.y, origin.y);
  EXPECT_EQ(shown[0].owner, rig.Wnd());
  EXPECT_FALSE(shown[0].held);
  EXPECT_FALSE(shown[0].heldElsewhere);
  EXPECT_FALSE(elsewhere.HasCapture());
  EXPECT_EQ(list->GetSelectedId(), 1);
  EXPECT_FALSE(rig.Wnd()->HasCapture());

  rig.Clear();
  rig.below->onPress = nullptr;
  rig.Send(WM_LBUTTONUP, 0, MAKELPARAM(24, 8));
  EXPECT_EQ(rig.below->events, (std::vector<Seen>{{1, 3, 1, 0}}));
  EXPECT_EQ(rig.other->events, (std::vector<Seen>{{1, 3, 1, 0}}));
  CMenu::SetTracker(std::move(old));
  wb::SetPanelControls(before);
}

// --- on an X display ---

// Runs a task on the loop's thread and waits for it.
template <typename F>
auto OnLoop(wb::CPosixMessageLoop& loop, F&& task) {
  decltype(task()) result{};
  loop.Send([&] { result = task(); });
  return result;
}

// Waits (a few seconds at most) until the condition holds on the loop's thread.
bool WaitFor(wb::CPosixMessageLoop& loop, const std::function<bool()>& condition) {
  using std::chrono::milliseconds;
  return wb::test::ComesToHold(loop, condition, milliseconds(20), milliseconds(5000));
}

TEST(ViewWindowX11, StylesEscapeRedrawAndMouseThroughXdotool) {
  wb::test::XvfbServer xvfb;
  wb::CPosixMessageLoop loop;
  ASSERT_EQ(wb::test::StartX11WindowLayer(xvfb, loop), "");
  const std::string x = "DISPLAY=" + xvfb.Display() + " ";
  std::unique_ptr<ViewWindowRig> rig;
  loop.Send([&] { rig = std::make_unique<ViewWindowRig>(); });
  const auto id = [&] { return std::to_string(OnLoop(loop, [&] { return rig->Wnd()->GetNativeId(); })); };

  // Client size and frame per style, as the X server and the window manager's hints show them.
  struct Case {
    int width, height, style;
    const char* hints;  // what xprop prints of the size hints, functions and state
    const char* absent;
  };
  const Case cases[] = {
      {120, 80, 0, "program specified minimum size: 120 by 80", "_NET_WM_STATE:  not found"},
      {200, 100, 1, "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x1, 0x26", "minimum size"},
      {160, 90, 2, "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x1, 0x3e", "_NET_WM_STATE_SKIP_TASKBAR"},
  };
  for (const Case& c : cases) {
    loop.Send([&] {
      rig->Set(true, c.width, c.height, c.style, "View");
      rig->Trigger(0);
    });
    const auto geometry = wb::test::RunShell(x + "xdotool getwindowgeometry " + id());
    EXPECT_NE(geometry.out.find("Geometry: " + std::to_string(c.width) + "x" + std::to_string(c.height)), std::string::npos)
        << geometry.out;
    const auto props = wb::test::RunShell(x + "xprop -id " + id() + " WM_NORMAL_HINTS _MOTIF_WM_HINTS _NET_WM_STATE WM_NAME");
    EXPECT_NE(props.out.find(c.hints), std::string::npos) << "style " << c.style << ": " << props.out;
    EXPECT_EQ(props.out.find(c.absent), std::string::npos) << "style " << c.style << ": " << props.out;
    EXPECT_NE(props.out.find("WM_NAME(STRING) = \"View\""), std::string::npos) << props.out;
  }

  // The paint, read back from the X server.
  loop.Send([&] { rig->Wnd()->UpdateWindow(); });
  ASSERT_TRUE(WaitFor(loop, [&] {
    std::unique_ptr<Gdiplus::Bitmap> shot(wb::CaptureWindow(rig->Wnd()->GetSafeHwnd()));
    return shot && PixelAt(shot.get(), 12, 12) == 0xFFFF0000u && PixelAt(shot.get(), 2, 2) == 0xFFFFFFFFu;
  }));
  // A redraw of (0.5, 0.5, 1, 1) after the paint leaves (4, 4)-(12, 12) invalid.
  const RECT invalid = OnLoop(loop, [&] {
    rig->Wnd()->UpdateWindow();
    rig->below->Redraw(Gdiplus::RectF(0.5f, 0.5f, 1.0f, 1.0f));
    RECT r{};
    rig->Wnd()->GetUpdateRect(&r);
    return r;
  });
  EXPECT_EQ(invalid, (RECT{4, 4, 12, 12}));

  // The mouse through the X server: moves, presses, a double click, the wheel, a capture, leaving.
  const auto kinds = [&](CViewWindowBelow* who) {
    return OnLoop(loop, [&] {
      std::vector<int> k;
      for (const Seen& s : who->events) k.push_back(s.kind);
      return k;
    });
  };
  const auto drive = [&](const std::string& commands, size_t count) {
    loop.Send([&] { rig->Clear(); });
    const auto r = wb::test::RunShell(x + "xdotool " + commands);
    EXPECT_EQ(r.status, 0) << r.out;
    WaitFor(loop, [&] { return rig->below->events.size() >= count; });
  };
  struct MouseCase {
    std::string commands;
    std::vector<int> below, other;
  };
  const std::string w = id();
  const std::vector<MouseCase> mouse = {
      {"mousemove --window " + w + " 16 24", {3}, {3}},
      {"click 1", {0, 1}, {0, 1}},
      {"click --repeat 2 --delay 60 3", {5, 6, 5, 8, 6}, {5, 6, 5, 8, 6}},
      {"click 5", {9}, {9}},
      {"click 4", {9}, {9}},
  };
  for (const MouseCase& m : mouse) {
    drive(m.commands, m.below.size());
    EXPECT_EQ(kinds(rig->below), m.below) << m.commands;
    EXPECT_EQ(kinds(rig->other), m.other) << m.commands;
  }
  const Seen moved = OnLoop(loop, [&] { return rig->below->events.empty() ? Seen{} : rig->below->events[0]; });
  EXPECT_EQ(moved.wheel, 1.0f);
  loop.Send([&] { rig->below->captureOnPress = true; });
  const std::vector<MouseCase> capture = {
      {"mousedown 1", {0}, {0}},
      {"mousemove --window " + w + " 24 8", {4}, {}},
      {"click 4", {10}, {}},
      {"mouseup 1", {2}, {}},
      {"mousemove --window " + w + " 400 400", {3, 3}, {3, 3}},
  };
  for (const MouseCase& m : capture) {
    drive(m.commands, m.below.size());
    EXPECT_EQ(kinds(rig->below), m.below) << m.commands;
    EXPECT_EQ(kinds(rig->other), m.other) << m.commands;
  }

  // Escape typed into the window hides it: output 1 fires and reads false.
  const size_t before = OnLoop(loop, [&] { return rig->visible->triggers.size(); });
  const auto key = wb::test::RunShell(x + "xdotool key --window " + w + " Escape");
  EXPECT_EQ(key.status, 0) << key.out;
  EXPECT_TRUE(WaitFor(loop, [&] { return !rig->window->IsShown(); }));
  EXPECT_EQ(OnLoop(loop, [&] { return rig->visible->triggers.size(); }), before + 1);
  EXPECT_FALSE(OnLoop(loop, [&] { return rig->window->R2L_GetBoolean(1, 1); }));
  const auto state = wb::test::RunShell(x + "xwininfo -id " + w);
  EXPECT_NE(state.out.find("IsUnMapped"), std::string::npos) << state.out;

  loop.Send([&] { rig.reset(); });
  loop.Send([] { wb::SetWindowBackend(nullptr); });
  loop.Stop();
}

// The cursor and the monitor's work area come from the X server: a cursor hidden with restore
// comes back where the pointer was, and the work area is what the window manager publishes. Full
// screen on a display without window manager: the window's state property holds
// _NET_WM_STATE_FULLSCREEN while it covers the screen, and neither once it is toggled back.
TEST(ViewWindowX11, CursorWorkAreaAndFullScreenFromTheDisplay) {
  wb::test::XvfbServer xvfb;
  wb::CPosixMessageLoop loop;
  ASSERT_EQ(wb::test::StartX11WindowLayer(xvfb, loop), "");
  const std::string x = "DISPLAY=" + xvfb.Display() + " ";
  std::unique_ptr<ViewWindowRig> rig;
  CInstShowCursor* cursor = nullptr;
  CProbe *show = nullptr, *restore = nullptr;
  loop.Send([&] {
    rig = std::make_unique<ViewWindowRig>();
    cursor = rig->s.Add(wbtest::MakeKind<CInstShowCursor>(TypeIds::ShowCursor, rig->s.root()));
    show = rig->s.Probe({}, {Boolean});
    restore = rig->s.Probe({}, {Boolean});
    rig->s.Link(show, 0, cursor, 0);
    rig->s.Link(restore, 0, cursor, 1);
    rig->Set(true, 100, 80, 1, "Cursor");
    rig->Trigger(0);
  });
  // Without a window the desktop; with one, the work area once the window manager sets it.
  EXPECT_EQ(OnLoop(loop, [] { return wb::GetMonitorWorkArea(nullptr); }), (RECT{0, 0, 1280, 1024}));
  const auto set = wb::test::RunShell(x + "xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 24, 1280, 1000'");
  ASSERT_EQ(set.status, 0) << set.out;
  EXPECT_EQ(OnLoop(loop, [&] { return wb::GetMonitorWorkArea(rig->Wnd()->GetSafeHwnd()); }), (RECT{0, 24, 1280, 1024}));

  const std::string w = std::to_string(OnLoop(loop, [&] { return rig->Wnd()->GetNativeId(); }));
  for (const bool on : {true, false}) {
    loop.Send([&] { rig->Wnd()->SetFullScreen(on); });
    const auto state = wb::test::RunShell(x + "xprop -id " + w + " _NET_WM_STATE");
    EXPECT_EQ(state.out.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos, on) << state.out;
    const auto geometry = wb::test::RunShell(x + "xdotool getwindowgeometry " + w);
    EXPECT_NE(geometry.out.find(on ? "Geometry: 1280x1024" : "Geometry: 100x80"), std::string::npos) << geometry.out;
    EXPECT_EQ(OnLoop(loop, [&] { return rig->Wnd()->IsFullScreen(); }), on);
  }

  ASSERT_EQ(wb::test::RunShell(x + "xdotool mousemove 200 150").status, 0);
  loop.Send([&] {
    show->boolean = false;
    restore->boolean = true;
    cursor->L2R_TriggerId(cursor->NewTriggerId(), 0);
  });
  ASSERT_EQ(wb::test::RunShell(x + "xdotool mousemove 600 500").status, 0);
  loop.Send([&] {
    show->boolean = true;
    cursor->L2R_TriggerId(cursor->NewTriggerId(), 0);
  });
  const auto where = wb::test::RunShell(x + "xdotool getmouselocation");
  EXPECT_EQ(where.out.rfind("x:200 y:150 ", 0), 0u) << where.out;

  loop.Send([&] { rig.reset(); });
  loop.Send([] { wb::SetWindowBackend(nullptr); });
  loop.Stop();
}

}  // namespace
