// The schematic window's own services on the headless window layer: which handler each message
// reaches, the horizontal scroll bar, the info-panel phases, when WM_PAINT paints, the timers that
// move with the focus, the auto-link countdown, mouse capture, the cursor, the context menu, the
// toolbox link, the rename edit, and the view's navigator, bookmarks, panels and selection flash.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/TypeIdNames.h"
#include "components/gui/PanelEdit.h"
#include "editor/controls/PanelControls.h"
#include "editor/window/SchematicWnd.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "look/SchematicDrawing.h"
#include "look/StyleTable.h"
#include "model/GuiMouseEvent.h"
#include "model/InstCustom.h"
#include "model/DropListItems.h"
#include "model/ModuleContents.h"
#include "model/PanelControlsFace.h"
#include "model/SchematicControlArea.h"
#include "platform/Menu.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "platform/WindowBackend_headless.h"
#include "tests/support/TestKinds.h"

namespace {

// Drives CSchematicWnd objects on a windowless back end and reads the outcome back through their
// helpers, their view and small recording fakes. Each test gets a fresh schematic, message loop
// and run mode 0 from the fixture, makes its windows as locals and usually binds them to the synth
// with AttachSynth. SendMessage reaches the handler at once, while PostMessage followed by a pump
// or a time step goes through the loop, which the tests on held keys, tooltips and the cursor
// need. The back end, run mode, menu tracker and panel controls are global, so whatever a test
// swaps must be put back before the next one runs.
struct WindowServices : ::testing::Test {
  WindowServices() {
    Gdiplus::Startup();
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  }
  // The body runs before the members are destroyed, so the back end goes first and then the
  // schematic, the loop and the run mode. Windows made as locals in a test are already gone by
  // then.
  ~WindowServices() override { wb::SetWindowBackend(nullptr); }
  // Adds a module to its parent first and gives it position, label and size afterwards. The size
  // asked for is 10 by 4 units, so neighbours at x 4 and x 20 leave a gap: the first ends at 14.
  // The returned pointer is only borrowed; no test deletes it.
  CInstCustom* AddModule(CInstCustom* parent, WORD x, WORD y, const char* label) {
    auto* module = new CInstCustom(TypeIds::Custom, parent, Gdiplus::PointF(0, 0));
    parent->GetContents()->AddComponent(module);
    module->SetPosition(x, y);
    module->SetLabel(label);
    module->Resize(Gdiplus::SizeF(10, 4));
    return module;
  }
  // Declared first, so the editor's run mode is in force while the loop and the schematic are
  // built and is given up last. A test that needs another mode nests its own ScopedRunMode, which
  // must end before this one.
  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s{false};
};

// Records which handler each message reached.
class CSchematicWndServicesRecordingWnd : public CSchematicWnd {
 public:
  // One text for each recorded call, in order of arrival. Several texts carry decoded arguments,
  // so a wrong reading of wParam or lParam shows up as well as a wrong handler.
  std::vector<std::string> calls;
  std::vector<Overlay> overlays;
  int commits = 0;
  std::vector<BYTE> flashFlags;  // the first selected item's flag whenever an overlay pass runs

 protected:
  // Passed on to the base class, because that is what leads to DispatchMouseMove; without it a
  // move would record "move" and no "dispatch".
  void OnMouseMove(UINT flags, POINT p) override {
    calls.push_back("move");
    CSchematicWnd::OnMouseMove(flags, p);
  }
  // Ends here without the base class, like the other handlers that only record: the routing is
  // tested, not what the window would do with the message.
  void OnMouseLeave() override { calls.push_back("leave"); }
  void OnMouseWheel(UINT, short delta, POINT) override { calls.push_back("wheel " + std::to_string(delta)); }
  void OnLButtonDown(UINT, POINT p) override { calls.push_back("ldown " + std::to_string(p.x) + "," + std::to_string(p.y)); }
  void OnLButtonUp(UINT flags, POINT p) override {
    calls.push_back("lup");
    CSchematicWnd::OnLButtonUp(flags, p);
  }
  void OnLButtonDblClk(UINT, POINT) override { calls.push_back("ldbl"); }
  void OnMButtonDown(UINT, POINT) override { calls.push_back("mdown"); }
  void OnMButtonUp(UINT, POINT) override { calls.push_back("mup"); }
  void OnRButtonDown(UINT, POINT) override { calls.push_back("rdown"); }
  void OnRButtonUp(UINT, POINT) override { calls.push_back("rup"); }
  void OnRButtonDblClk(UINT, POINT) override { calls.push_back("rdbl"); }
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override {
    calls.push_back("keydown " + std::to_string(vk));
    CSchematicWnd::OnKeyDown(vk, repeat, flags);
  }
  void OnKeyUp(UINT vk, UINT, UINT) override { calls.push_back("keyup " + std::to_string(vk)); }
  // Takes the place of the pointer logic, so a move on this window changes no hover, drag or
  // cursor. The flags are written as a plain number: MK_SHIFT gives 4, MK_CONTROL gives 8.
  void DispatchMouseMove(POINT p, UINT flags) override {
    calls.push_back("dispatch " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(flags));
  }
  void OnLinkCommand(UINT id) override { calls.push_back("link " + std::to_string(id)); }
  // Claims each notification and answers 7, a value the test can recognise when it comes back as
  // the result of SendMessage.
  bool OnNotify(WPARAM code, LPARAM, LRESULT* result) override {
    calls.push_back("notify " + std::to_string(code));
    *result = 7;
    return true;
  }
  // Draws nothing. It reads the first selected item's flag during the pass, since after a flash
  // the flag is 0 again and the moment in between could not be seen. With an empty selection no
  // flag is added.
  void DrawOverlay(Gdiplus::Graphics*, Overlay overlay) override {
    overlays.push_back(overlay);
    if (!GetView().GetSelection().empty()) flashFlags.push_back(GetView().GetSelection().front().m_flag);
  }
  // Counts the commit and still runs the real one, so the test can check both that it happened
  // once and what state it leaves.
  void CommitAutoLinks() override {
    ++commits;
    CSchematicWnd::CommitAutoLinks();
  }
};

// Sends each message alone and compares the first recorded call only, because a move records a
// second one for the dispatch.
TEST_F(WindowServices, EachMessageReachesItsHandler) {
  CSchematicWndServicesRecordingWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 100, 80}, nullptr, 0, true));
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* call;
  };
  // Points travel with x in the low word of lParam and y in the high word. The wheel's distance is
  // the signed high word of wParam: 0xFF88 is 65416, and as a short 65416 - 65536 = -120. The two
  // commands show ids that reach the link handler.
  const Case cases[] = {
      {WM_MOUSEMOVE, 0, MAKELPARAM(5, 6), "move"},
      {WM_MOUSELEAVE, 0, 0, "leave"},
      {WM_MOUSEWHEEL, static_cast<WPARAM>(0xFF88) << 16, 0, "wheel -120"},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9), "ldown 7,9"},
      {WM_LBUTTONUP, 0, 0, "lup"},
      {WM_LBUTTONDBLCLK, 0, 0, "ldbl"},
      {WM_MBUTTONDOWN, 0, 0, "mdown"},
      {WM_MBUTTONUP, 0, 0, "mup"},
      {WM_RBUTTONDOWN, 0, 0, "rdown"},
      {WM_RBUTTONUP, 0, 0, "rup"},
      {WM_RBUTTONDBLCLK, 0, 0, "rdbl"},
      {WM_KEYDOWN, 'A', 1, "keydown 65"},
      {WM_KEYUP, 'A', 1, "keyup 65"},
      {WM_COMMAND, 10017, 0, "link 10017"},
      {WM_COMMAND, 10022, 0, "link 10022"},
      {WM_NOTIFY, 99000, 0, "notify 99000"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a call left by the previous message cannot pass for this one.
    // The check for an empty list must stop the test, since front() on an empty vector is
    // undefined.
    wnd.calls.clear();
    wnd.SendMessage(c.message, c.wParam, c.lParam);
    ASSERT_FALSE(wnd.calls.empty()) << c.call;
    EXPECT_EQ(wnd.calls.front(), c.call);
  }
  // A move runs the pointer logic at its point; a command of another range reaches nothing.
  wnd.calls.clear();
  wnd.SendMessage(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(11, 12));
  EXPECT_EQ(wnd.calls, (std::vector<std::string>{"move", "dispatch 11,12 4"}));
  // The recording dispatch does not call the base class, yet the point is kept: remembering the
  // pointer does not depend on the dispatch.
  EXPECT_EQ(wnd.Gestures().GetPointerPoint().x, 11);
  wnd.calls.clear();
  wnd.SendMessage(WM_COMMAND, 10023, 0);
  EXPECT_TRUE(wnd.calls.empty());
  // The 7 written by OnNotify arrives as the message's result. The code 99001 differs from the one
  // in the table and still reaches the same handler.
  EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 99001, 0), 7);
}

// The cases build on each other: every one starts at the scroll position the one before it left,
// so their order matters. The last one starts at 40, where a page left would give 40 - 160 = -120,
// and ends at 0.
TEST_F(WindowServices, HorizontalScrollBarMovesTheViewInGridUnits) {
  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 160, 80}, nullptr, 0, true));
  wnd.AttachSynth(&s.synth);
  CSchematicView& view = wnd.GetView();
  // Sets scroll (400, 24) and zoom 8 together. The vertical 24 is not zero, so a horizontal
  // command that also moved or reset the view vertically would be noticed.
  view.SetZoomAt(Gdiplus::PointF(400, 24), 8);
  struct Case {
    UINT code;
    UINT position;
    float scrollX;
  };
  // From 400: a line is one grid unit (8 pixels), a page the client width (160 pixels); the thumb
  // goes to its position; the left end holds at 0.
  const Case cases[] = {
      {SB_LINERIGHT, 0, 408}, {SB_LINELEFT, 0, 400},   {SB_PAGERIGHT, 0, 560}, {SB_PAGELEFT, 0, 400},
      {SB_THUMBTRACK, 123, 123}, {SB_THUMBPOSITION, 40, 40}, {SB_ENDSCROLL, 0, 40}, {SB_PAGELEFT, 0, 0},
  };
  for (const Case& c : cases) {
    // WM_HSCROLL carries the command in the low word of wParam and the thumb's position in the
    // high word. The position counts for the two thumb commands only; the other cases leave it at
    // 0.
    wnd.SendMessage(WM_HSCROLL, c.code | (static_cast<WPARAM>(c.position) << 16), 0);
    EXPECT_EQ(view.GetScroll().X, c.scrollX) << c.code;
    EXPECT_EQ(view.GetScroll().Y, 24) << c.code;
    // Repaint put both bars at the scroll position.
    EXPECT_EQ(wnd.GetScrollPos(SB_HORZ), static_cast<int>(c.scrollX)) << c.code;
    EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 24) << c.code;
  }
  // The vertical bar scrolls nothing; in a product neither does the horizontal one.
  wnd.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(view.GetScroll().Y, 24);
  {
    // The view stands at 0 when the product mode begins. A line to the right would take it to 8 if
    // it were obeyed, so the 0 checked afterwards proves that the command was ignored.
    wb::ScopedRunMode product(3);
    wnd.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
  }
  EXPECT_EQ(view.GetScroll().X, 0);
  wnd.AttachSynth(nullptr);
}

// A tick adds 0.02 to the phase of a shown panel, and a result above 3600 drops by 1800. From
// 3599.99 the sum is 3600.01, which becomes 1800.01; from 3599.97 it is 3599.99, which stays.
TEST_F(WindowServices, PanelPhasesAdvanceAndNeverStayAbove3600) {
  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 60, 60}, nullptr, 0, true));
  auto* probe = s.Probe({2}, {2});
  wnd.Overlays().ShowConnectorInfo(CItemHandle(probe), 0);
  ASSERT_TRUE(wnd.Overlays().IsConnectorInfoShown());
  struct Case {
    float before, after;
  };
  for (const Case& c : {Case{0, 0.02f}, Case{3599.99f, 1800.01f}, Case{3599.97f, 3599.99f}}) {
    // The second argument is the connector panel's phase. The first belongs to the link panel,
    // which is hidden here, and its 0 must survive the tick.
    wnd.Overlays().SetInfoPhases(0, c.before);
    // Sent by hand, so exactly one tick runs for each case and no clock has to advance.
    wnd.SendMessage(WM_TIMER, CSchematicWnd::kAnimTimer, 0);
    // Compared with a tolerance, since floats just below 3600 lie about 0.00024 apart and the sums
    // are not exact.
    EXPECT_NEAR(wnd.Overlays().GetConnectorInfoPhase(), c.after, 1e-3) << c.before;
    EXPECT_LE(wnd.Overlays().GetConnectorInfoPhase(), 3600.0f);
    EXPECT_EQ(wnd.Overlays().GetLinkInfoPhase(), 0.0f);  // a hidden panel's phase stays
  }
  // Losing the focus hides both panels.
  wnd.SendMessage(WM_KILLFOCUS, 0, 0);
  EXPECT_FALSE(wnd.Overlays().IsConnectorInfoShown());
  EXPECT_EQ(wnd.Overlays().GetConnectorInfoPhase(), 0.0f);
}

// A back end that records what the window layer shows.
class CRecordingBackend : public wb::CHeadlessWindowBackend {
 public:
  // The areas handed to the back end, in order. An empty list means that a paint message put
  // nothing on the screen.
  std::vector<RECT> presented;
  const char* GetName() const override { return "recording"; }
  void Present(std::uintptr_t, const wb::CWindowSurface&, const RECT& area) override { presented.push_back(area); }
  bool ReadBack(std::uintptr_t, wb::CWindowSurface&) override { return false; }
};

// Asks for a repaint of one corner under various run modes and drags, and compares the areas that
// reach the back end: the corner, the whole window or none at all.
TEST_F(WindowServices, WhenAPaintPaints) {
  auto owned = std::make_unique<CRecordingBackend>();
  // A borrowed pointer, taken before ownership moves to the window layer. It stays valid until the
  // fixture clears the back end, which is after the test body.
  CRecordingBackend* backend = owned.get();
  wb::SetWindowBackend(std::move(owned));
  const RECT corner{0, 0, 10, 10}, all{0, 0, 80, 60};
  struct Case {
    int runMode;
    int dragMode;
    bool afterKillFocus;
    std::vector<RECT> shown;  // by the paint of the corner
  };
  const Case cases[] = {
      {0, CSchematicWnd::kIdle, false, {corner}},
      {0, CSchematicWnd::kRubberBand, false, {}},       // the band paints by itself
      {0, CSchematicWnd::kRubberBand, true, {corner}},  // but the focus left
      {0, CSchematicWnd::kPanning, false, {corner}},
      {2, CSchematicWnd::kIdle, false, {all}},  // a product shows the whole window
      {3, CSchematicWnd::kRubberBand, false, {all}},
  };
  for (const Case& c : cases) {
    // Declared before the window, so the window is created, used and destroyed in the same run
    // mode.
    wb::ScopedRunMode modeHere(c.runMode);
    CSchematicWnd wnd;
    ASSERT_TRUE(wnd.Create(all, nullptr, 0, true));
    wnd.AttachSynth(&s.synth);
    // Lets the paint caused by creating and attaching the window happen now. Together with the
    // clear below, this leaves only the corner's paint in the list.
    loop.PumpMessages();
    // Set directly, with no press or move, so the paint rule is tested apart from the gesture that
    // normally leads to the mode.
    wnd.Gestures().SetDragMode(c.dragMode);
    if (c.afterKillFocus) wnd.SendMessage(WM_KILLFOCUS, 0, 0);
    backend->presented.clear();
    wnd.InvalidateRect(&corner);
    loop.PumpMessages();
    EXPECT_EQ(backend->presented, c.shown) << c.runMode << " " << c.dragMode;
    wnd.Gestures().SetDragMode(CSchematicWnd::kIdle);
    wnd.AttachSynth(nullptr);
  }
}

class CFakeToolbox : public ISchematicToolbox {
 public:
  ISchematicInsertTarget* wnd = nullptr;
  int attaches = 0, redraws = 0;
  // Links back to the window, which makes the two calls mutual: SetToolbox attaches the toolbox,
  // and the toolbox calls SetToolbox again. The second call finds the same pointer and stops;
  // otherwise they would call each other without end. A null window is only stored.
  void AttachSchematicWnd(ISchematicInsertTarget* w) override {
    ++attaches;
    wnd = w;
    if (w) w->SetToolbox(this);
  }
  void RedrawItems() override { ++redraws; }
  // Works in screen coordinates. The test's window sits at the screen's origin, so client x 10 is
  // outside the items and 520 is over them.
  bool IsOverItems(POINT screen) const override { return screen.x >= 500; }
};

TEST_F(WindowServices, ToolboxAttachesOnceAndIsForgottenQuietly) {
  // Lives outside the block of the window, because the window's end still calls it.
  CFakeToolbox toolbox;
  {
    CSchematicWnd wnd;
    ASSERT_TRUE(wnd.Create(RECT{0, 0, 40, 40}, nullptr, 0, true));
    wnd.SetToolbox(&toolbox);
    EXPECT_EQ(toolbox.attaches, 1);  // its call back ends at the same pointer
    EXPECT_EQ(toolbox.wnd, &wnd);
    wnd.SetToolbox(&toolbox);
    EXPECT_EQ(toolbox.attaches, 1);
    wnd.SetFocus();
    EXPECT_EQ(toolbox.redraws, 1);
    EXPECT_FALSE(wnd.Gestures().IsPointOverToolbox(POINT{10, 10}));
    EXPECT_TRUE(wnd.Gestures().IsPointOverToolbox(POINT{520, 10}));
    wnd.SetToolbox(nullptr);
    EXPECT_EQ(toolbox.attaches, 1);  // not told
    // The second real attach, after the silent removal. The window's end then makes the third,
    // with a null window, which is why the count below is 3.
    wnd.SetToolbox(&toolbox);
  }
  // The window's end in the editor detaches it from the toolbox.
  EXPECT_EQ(toolbox.attaches, 3);
  EXPECT_EQ(toolbox.wnd, nullptr);
}

// Two windows compete for the focus, and one static pointer names the holder. Gaining the focus
// must take the poll timer from the previous window, so that the two never poll side by side.
TEST_F(WindowServices, ThePollTimerFollowsTheFocus) {
  CSchematicWnd a, b;
  ASSERT_TRUE(a.Create(RECT{0, 0, 40, 40}, nullptr, 0, true));
  ASSERT_TRUE(b.Create(RECT{0, 0, 40, 40}, nullptr, 0, true));
  a.SetFocus();
  EXPECT_EQ(CSchematicWnd::GetFocusedWnd(), &a);
  b.SetFocus();
  EXPECT_EQ(CSchematicWnd::GetFocusedWnd(), &b);
  EXPECT_FALSE(a.HasTimer(CSchematicWnd::kPollTimer));
  EXPECT_TRUE(b.HasTimer(CSchematicWnd::kPollTimer));
  // The clock of the headless loop moves by hand, so the timers fire within this call and nothing
  // really waits.
  loop.AdvanceTime(250);  // it starts itself again after every tick
  EXPECT_TRUE(b.HasTimer(CSchematicWnd::kPollTimer));
  EXPECT_TRUE(b.HasTimer(CSchematicWnd::kFlushTimer));
}

TEST_F(WindowServices, AnAutoLinkProposalCountsDownThenCommits) {
  CSchematicWndServicesRecordingWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 100, 100}, nullptr, 0, true));
  // One proposed line from (10, 10) to (40, 30), with three ticks to go before the commit.
  wnd.AutoLink().StartAutoLink({{Gdiplus::PointF(10, 10), Gdiplus::PointF(40, 30)}}, 3);
  // The rectangle grows by the zoom of 8 on each side: the left edge is 10 - 8 = 2 and the width
  // is 30 + 2 * 8 = 46.
  const Gdiplus::RectF r = wnd.AutoLink().GetAutoLinkRect();
  EXPECT_EQ(r.X, 2);  // one zoom unit around the lines
  EXPECT_EQ(r.Width, 46);
  // Long enough for one tick, so the count falls from 3 to 2 and nothing is committed. The next
  // 250 ms use up the rest, and the commit must come once and take the timer with it.
  loop.AdvanceTime(150);
  EXPECT_EQ(wnd.AutoLink().GetAutoLinkCount(), 2);
  EXPECT_EQ(wnd.commits, 0);
  loop.AdvanceTime(250);
  EXPECT_EQ(wnd.commits, 1);
  EXPECT_FALSE(wnd.AutoLink().IsAutoLinkOn());
  EXPECT_FALSE(wnd.HasTimer(CSchematicWnd::kAutoLinkTimer));
  // Losing the focus stops a proposal, unless the pointer is over an action-bar button.
  for (int button : {-1, 2}) {
    // Starts afresh with 5 ticks, and no time passes before the focus leaves, so the countdown
    // itself cannot be what ends the proposal.
    wnd.AutoLink().StartAutoLink({{Gdiplus::PointF(1, 1), Gdiplus::PointF(2, 2)}}, 5);
    wnd.Overlays().SetHoverActionButton(button, Gdiplus::RectF());
    wnd.SendMessage(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(wnd.AutoLink().IsAutoLinkOn(), button != -1) << button;
    // Needed after the pass with button 2, where the proposal outlives the loss of focus.
    wnd.AutoLink().StopAutoLink();
  }
}

class CCaptureProbe : public wbtest::CProbe {
 public:
  using CProbe::CProbe;
  std::vector<CGuiMouseEvent> events;
  // Keeps a copy of the event rather than the pointer, so it can be read after the call has
  // returned.
  void OnMouse(CGuiMouseEvent* event) override { events.push_back(*event); }
};

TEST_F(WindowServices, AComponentHoldingTheMouseHearsItLostIt) {
  auto* probe = s.Add(new CCaptureProbe(s.root(), {2}, {2}));
  CSchematicWnd wnd, other;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 100, 100}, nullptr, 0, true));
  ASSERT_TRUE(other.Create(RECT{0, 0, 100, 100}, nullptr, 0, true));
  wnd.AttachSynth(&s.synth);
  wnd.GetView().SetZoomAt(Gdiplus::PointF(16, 0), 8);
  // Gives the window a last known pointer position. Losing the mouse brings no position of its
  // own, and the event checked below carries this one, turned into grid units.
  wnd.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(24, 40));
  // Names the component as holder and takes the mouse for the window as well; the component hears
  // of a loss only through the window.
  wnd.Gestures().SetGuiCapture(CItemHandle(probe));
  EXPECT_TRUE(wnd.HasCapture());
  wnd.SetCapture();  // taken again by the same window: nothing lost
  EXPECT_TRUE(probe->events.empty());
  // Taking the mouse in another window is the loss. The component gets one closing release, so it
  // can end a drag it had begun, and the window forgets it as holder.
  other.SetCapture();
  ASSERT_EQ(probe->events.size(), 1u);
  EXPECT_EQ(probe->events[0].m_kind, CGuiMouseEvent::LeftUpCaptured);
  EXPECT_EQ(probe->events[0].m_x, 5.0f);  // (24 + 16) / 8
  EXPECT_EQ(probe->events[0].m_y, 5.0f);
  EXPECT_TRUE(wnd.Gestures().GetGuiCapture().IsEmpty());
  wnd.AttachSynth(nullptr);
}

TEST_F(WindowServices, TheCursorIsChosenByTheWindowUnderThePointer) {
  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 50, 50}, nullptr, 0, true));
  wnd.Gestures().SetWindowCursor(5003);
  ::SetCursor(0);
  // The wParam of WM_SETCURSOR is the handle of the window under the pointer. Zero is not this
  // window, so the message is left unanswered and the cursor set before stays.
  EXPECT_EQ(wnd.SendMessage(WM_SETCURSOR, 0, HTCLIENT), 0);  // another window is under it
  EXPECT_EQ(GetCursor(), 0u);
  // A posted move goes through the dispatch, which asks first.
  wnd.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  loop.PumpMessages();
  EXPECT_EQ(GetCursor(), 5003u);
}

// Opens a menu while a component holds the mouse and follows three things: where the menu appears,
// who holds the mouse afterwards and which command comes back.
TEST_F(WindowServices, TheContextMenuTakesTheMouseBackAndAnswersTheChoice) {
  CSchematicWnd parent;
  ASSERT_TRUE(parent.Create(RECT{0, 0, 300, 300}, nullptr, 0, true));
  CSchematicWnd wnd;
  // Placed at (10, 20) in a parent at the screen's origin, so the client point (5, 6) becomes (15,
  // 26) on the screen. A window at the origin could not show a forgotten conversion.
  ASSERT_TRUE(wnd.Create(RECT{10, 20, 110, 120}, &parent, 0, true));
  auto* probe = s.Probe({2}, {2});
  wnd.Gestures().SetGuiCapture(CItemHandle(probe));
  POINT seen{};
  CMenu::Tracker old = CMenu::SetTracker([&](const CMenu& menu, POINT screen, CWnd*) {
    seen = screen;
    // Picks the last entry, so that an answer which merely returned the first command would fail.
    return menu.GetItems().back().first;
  });
  CMenu menu;
  menu.AppendItem(CSchematicWnd::kCmdDeleteLink, "Delete");
  menu.AppendItem(CSchematicWnd::kCmdAddLinkPoint, "Add point");
  EXPECT_EQ(static_cast<ISchematicControlParent&>(wnd).TrackContextMenu(POINT{5, 6}, menu), static_cast<int>(CSchematicWnd::kCmdAddLinkPoint));
  EXPECT_EQ(seen.x, 15);  // screen coordinates
  EXPECT_EQ(seen.y, 26);
  EXPECT_FALSE(wnd.HasCapture());
  EXPECT_TRUE(wnd.Gestures().GetGuiCapture().IsEmpty());
  CMenu::SetTracker(std::move(old));
  // With the tracker put back, nothing answers for the user and the result is 0, which stands for
  // no choice.
  EXPECT_EQ(static_cast<ISchematicControlParent&>(wnd).TrackContextMenu(POINT{5, 6}, menu), 0);  // no back end shows menus
}

// A drop list on a panel in the window: its menu goes through the window's own tracking, which
// takes the mouse back from the component that held it, so that the release after the menu
// reaches no one.
TEST_F(WindowServices, ADropListsMenuTakesTheMouseBackFirst) {
  auto* probe = s.Add(new CCaptureProbe(s.root(), {2}, {2}));
  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{10, 20, 110, 120}, nullptr, 0, true));
  wnd.AttachSynth(&s.synth);
  // The installed controls are global. The previous pointer is kept here and set again at the end,
  // so that later tests find what was there before.
  IPanelControls* const before = wb::PanelControls();
  wb::InstallPanelControls();
  wnd.Gestures().SetGuiCapture(CItemHandle(probe));
  ASSERT_TRUE(wnd.HasCapture());
  struct Shown {
    POINT screen;
    CWnd* owner;
    bool held, component;  // the window held the mouse; a component held it through the window
  };
  std::vector<Shown> shown;
  CMenu::Tracker old = CMenu::SetTracker([&](const CMenu&, POINT screen, CWnd* owner) {
    // Notes who holds the mouse while the menu is open. Checked after the call, the same values
    // would not tell whether the release came before the menu or after it.
    shown.push_back({screen, owner, wnd.HasCapture(), !wnd.Gestures().GetGuiCapture().IsEmpty()});
    // The third entry's command. Entries count from zero, so the list's answer is 2, the place of
    // "c" in "a,b,c".
    return wb::kFirstDropListCommand + 2;
  });
  CSchematicControlArea host;
  host.window = &wnd;
  host.area = Gdiplus::RectF(5, 6, 8, 8);
  EXPECT_EQ(wb::TrackDropList(host, CDropListItems("a,b,c"), CString(), -1), 2);
  ASSERT_EQ(shown.size(), 1u);
  POINT expected{5, 6};
  wnd.ClientToScreen(&expected);
  EXPECT_EQ(shown[0].screen.x, expected.x);
  EXPECT_EQ(shown[0].screen.y, expected.y);
  EXPECT_EQ(shown[0].owner, &wnd);
  EXPECT_FALSE(shown[0].held);
  EXPECT_FALSE(shown[0].component);
  wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 6));
  // Still empty after the whole run: the component heard neither of the menu taking the mouse away
  // nor of the later release. This differs from losing the mouse to another window, which does
  // send it an event.
  EXPECT_TRUE(probe->events.empty());
  CMenu::SetTracker(std::move(old));
  wb::SetPanelControls(before);
  wnd.AttachSynth(nullptr);
}

TEST_F(WindowServices, HoverFollowsAtThePointerAndLeftAltCountsOnlyInTheEditor) {
  CSchematicWndServicesRecordingWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 100, 100}, nullptr, 0, true));
  wnd.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  // Posted, because the held keys are followed as messages pass through the loop. The repeated
  // move then carries 8, the flag for Ctrl, next to the last point.
  wnd.PostMessage(WM_KEYDOWN, VK_CONTROL, 1);
  loop.PumpMessages();
  wnd.calls.clear();
  wnd.Gestures().ResendMouseMove();
  EXPECT_EQ(wnd.calls, (std::vector<std::string>{"dispatch 30,40 8"}));
  wnd.PostMessage(WM_KEYUP, VK_CONTROL, 1);
  struct Case {
    int runMode;
    LPARAM extended;
    bool held;
  };
  // The extended bit tells the right Alt key from the left. Only the plain key in run mode 0
  // counts as held; the same key in mode 3 does not.
  for (const Case& c : {Case{0, 0, true}, Case{0, KF_EXTENDED_BIT, false}, Case{3, 0, false}}) {
    wb::ScopedRunMode modeHere(c.runMode);
    wnd.PostMessage(WM_KEYDOWN, VK_MENU, 1 | c.extended);
    loop.PumpMessages();
    EXPECT_EQ(IsLeftAltHeld(), c.held) << c.runMode << " " << c.extended;
    // The release carries the same bit as the press. The recording window does not pass key
    // releases to the base class, so the held state must end without help from that handler.
    wnd.PostMessage(WM_KEYUP, VK_MENU, 1 | c.extended);
    loop.PumpMessages();
    EXPECT_FALSE(IsLeftAltHeld());
  }
}

TEST_F(WindowServices, CreatingAndDestroyingTheWindowTakesItsHelpersAlong) {
  // Constructed but not yet created: the drop target and the tooltip belong to the life of the
  // window, not of the object. The checks after DestroyWindow show them gone while the object
  // still exists.
  CSchematicWnd wnd;
  EXPECT_FALSE(wnd.Drops().GetDropTarget().IsRegistered());
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 40, 40}, nullptr, 0, true));
  EXPECT_TRUE(wnd.Drops().GetDropTarget().IsRegistered());
  EXPECT_TRUE(wnd.Gestures().GetToolTip().IsCreated());
  // Messages are shown to the tooltip: a rest shows it, a press hides a shown tip.
  wnd.Gestures().GetToolTip().SetTip("hint", RECT{0, 0, 40, 40});
  wnd.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  loop.AdvanceTime(1000);
  EXPECT_TRUE(wnd.Gestures().GetToolTip().IsShown());
  wnd.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  loop.PumpMessages();
  EXPECT_FALSE(wnd.Gestures().GetToolTip().IsShown());
  wnd.DestroyWindow();
  EXPECT_FALSE(wnd.Drops().GetDropTarget().IsRegistered());
  EXPECT_FALSE(wnd.Gestures().GetToolTip().IsCreated());
}

// Walks one edit control through its endings: Tab keeps the text and moves on, Escape drops it,
// Return keeps it and closes.
TEST_F(WindowServices, RenamingALabelAndMovingOnWithTab) {
  wb::RegisterSchematicDrawing();
  CInstCustom* first = AddModule(s.root(), 4, 4, "First");
  CInstCustom* second = AddModule(s.root(), 20, 4, "Second");
  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 300, 120}, nullptr, 0, true));
  wnd.AttachSynth(&s.synth);
  // Index -1 marks the component's own label; an index from 0 up marks a connector. The mark must
  // be set first, because BeginRename takes its target from it.
  wnd.Overlays().SetEditMark(CItemHandle(first), -1, false);
  ASSERT_TRUE(wnd.Gestures().BeginRename());
  EXPECT_FALSE(wnd.Gestures().BeginRename());  // open already
  // The same control serves each rename, so this reference stays good after the edit closes and
  // opens again.
  CEditAutoClose& edit = wnd.Gestures().GetRenameEdit();
  EXPECT_EQ(edit.GetText(), "First");
  // The edit shows its text on the active caption's colour, the selected text on the selection's.
  {
    // Paints at once, so the capture below finds finished pixels. The captured bitmap belongs to
    // the caller.
    edit.UpdateWindow();
    std::unique_ptr<Gdiplus::Bitmap> shown(wb::CaptureWindow(edit.GetSafeHwnd()));
    ASSERT_TRUE(shown);
    int letters = 0, selection = 0;
    for (UINT y = 0; y < shown->GetHeight(); ++y)
      for (UINT x = 0; x < shown->GetWidth(); ++x) {
        Gdiplus::ARGB p = 0;
        shown->GetPixel(static_cast<INT>(x), static_cast<INT>(y), &p);
        // A true comparison adds 1, which counts the matching pixels. The limits further down are
        // kept low, since the exact numbers depend on the font.
        letters += p == CEditStyled::kSelectionText;
        selection += p == CEditStyled::kSelectionBack;
      }
    EXPECT_GT(letters, 10);    // the letters
    EXPECT_GT(selection, 50);  // the selection behind them
  }
  // The whole text is selected when the edit opens, so the first character replaces "First" and
  // the others follow it.
  for (char c : std::string("Osc")) edit.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);  // replaces the selected text
  edit.SendMessage(WM_KEYDOWN, VK_TAB, 1);
  EXPECT_EQ(first->GetLabel(), "Osc");
  // Tab opened the edit on the next component.
  ASSERT_TRUE(edit.IsOpen());
  EXPECT_EQ(wnd.Overlays().GetEditItem().GetItem(), second);
  EXPECT_EQ(edit.GetText(), "Second");
  edit.SendMessage(WM_CHAR, 'X', 1);
  edit.SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);  // puts the text back
  EXPECT_FALSE(edit.IsOpen());
  EXPECT_EQ(second->GetLabel(), "Second");
  EXPECT_TRUE(wnd.Overlays().GetEditItem().IsEmpty());
  // Return keeps the typed text; Backspace first clears the selected text.
  wnd.Overlays().SetEditMark(CItemHandle(second), -1, false);
  // The mark was set again just before, since Escape had emptied it.
  ASSERT_TRUE(wnd.Gestures().BeginRename());
  // Removes the selected "Second" in one step. L, F and O then give "LFO", the next Backspace
  // takes only the O, and Return stores "LF".
  edit.SendMessage(WM_KEYDOWN, VK_BACK, 1);
  edit.SendMessage(WM_CHAR, 'L', 1);
  edit.SendMessage(WM_CHAR, 'F', 1);
  edit.SendMessage(WM_CHAR, 'O', 1);
  edit.SendMessage(WM_KEYDOWN, VK_BACK, 1);
  edit.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(second->GetLabel(), "LF");
  wnd.AttachSynth(nullptr);
}

// Steps through the connectors in a ring of three: forward from 2 wraps to 0, and backward from 0
// wraps to 2.
TEST_F(WindowServices, ConnectorLabelsStepByTab) {
  auto* probe = s.Probe({2, 2}, {2});
  probe->SetPosition(4, 4);
  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 200, 120}, nullptr, 0, true));
  wnd.AttachSynth(&s.synth);
  struct Case {
    int from;
    bool shift;
    int to;
  };
  // Three connectors (two inputs, one output), wrapping both ways.
  for (const Case& c : {Case{0, false, 1}, Case{2, false, 0}, Case{0, true, 2}, Case{1, true, 0}}) {
    wnd.Overlays().SetEditMark(CItemHandle(probe), c.from, true);
    if (c.shift) wnd.PostMessage(WM_KEYDOWN, VK_SHIFT, 1);
    loop.PumpMessages();
    // Reports the end of an edit by hand, through the interface the window offers to its edit.
    // Both texts are empty, so only the step to the next connector is under test.
    static_cast<IEditorOwner&>(wnd).OnEditFinished("", "", true, false);
    EXPECT_EQ(wnd.Overlays().GetEditConnectorIndex(), c.to) << c.from << c.shift;
    EXPECT_TRUE(wnd.GetView().IsSelected(CItemHandle(probe)));  // a connector's edit selects its item
    // Closes the edit that the step opened, so the next case starts without one. The Shift release
    // after it is posted even where Shift was not pressed.
    wnd.Gestures().GetRenameEdit().DestroyWindow();
    wnd.PostMessage(WM_KEYUP, VK_SHIFT, 1);
    loop.PumpMessages();
  }
  wnd.AttachSynth(nullptr);
}

class CFakePanel : public IViewportPanel {
 public:
  std::vector<std::string> calls;
  // Writes the first row to redraw into the text, so a test can tell a refresh from row 1 from a
  // full one.
  void Refresh(int fromRow, bool relayout) override {
    calls.push_back("refresh " + std::to_string(fromRow) + (relayout ? " relayout" : ""));
  }
  void Relayout() override { calls.push_back("relayout"); }
  void ScrollToCurrent(bool smoothly) override { calls.push_back(smoothly ? "scroll smoothly" : "scroll"); }
  void SetRefreshEnabled(bool on) override { calls.push_back(on ? "enable" : "disable"); }
};

class CFakeStatusbar : public IStatusbar {
 public:
  CSchematicView* view = nullptr;
  std::vector<float> zooms;
  // Links back as the toolbox does: attaching sets the status bar on the view, and setting it on
  // the view attaches it. A null view is only stored, which lets the view say that it is going.
  void AttachView(CSchematicView* v) override {
    view = v;
    if (v) v->Navigation().SetStatusbar(this);
  }
  void SetZoom(float zoom) override { zooms.push_back(zoom); }
};

// The tree is root, A, B, C in one line, with Other beside A. The rows keep the deepest path
// visited, so that going up does not lose the way back down.
TEST_F(WindowServices, TheNavigatorListsTheModulesDownToTheOpenOne) {
  CInstCustom* a = AddModule(s.root(), 4, 4, "A");
  CInstCustom* b = AddModule(a, 4, 4, "B");
  CInstCustom* c = AddModule(b, 4, 4, "C");
  CInstCustom* other = AddModule(s.root(), 30, 4, "Other");
  CSchematicWnd wnd;
  CSchematicView& view = wnd.GetView();
  CFakePanel navigator;
  view.Navigation().SetNavigatorPanel(&navigator);
  wnd.AttachSynth(&s.synth);
  using Rows = std::vector<CInstCustom*>;
  EXPECT_EQ(view.Navigation().GetNavigatorRows(), (Rows{s.root()}));
  ASSERT_TRUE(view.OpenModule(c, false));
  EXPECT_EQ(view.Navigation().GetNavigatorRows(), (Rows{s.root(), a, b, c}));
  EXPECT_EQ(navigator.calls.back(), "scroll smoothly");
  // Going up keeps the deeper rows; with select the module just left is selected.
  ASSERT_TRUE(view.OpenModule(a, true));
  EXPECT_EQ(view.Navigation().GetNavigatorRows(), (Rows{s.root(), a, b, c}));
  // The module left was c, but it is not inside a. The selected one is b, the child of a on the
  // path to c.
  EXPECT_EQ(view.GetSelectedItems(), (std::vector<CInst*>{b}));
  // The rows are root, a, b, c, numbered from 0, and a is open. Asking for 1 with true gives b in
  // row 2, while 0 with false gives row 0. Numbers outside the rows, on either side, give an empty
  // handle.
  EXPECT_EQ(view.Navigation().GetNavigatorModule(1, true).GetItem(), b);
  EXPECT_EQ(view.Navigation().GetNavigatorModule(0, false).GetItem(), s.root());
  EXPECT_TRUE(view.Navigation().GetNavigatorModule(9, false).IsEmpty());
  EXPECT_TRUE(view.Navigation().GetNavigatorModule(-3, true).IsEmpty());
  // An unrelated module rebuilds them from the root.
  ASSERT_TRUE(view.OpenModule(other, false));
  EXPECT_EQ(view.Navigation().GetNavigatorRows(), (Rows{s.root(), other}));
  EXPECT_TRUE(view.GetSelection().empty());
  // Opening the parent of an item selects the item there.
  ASSERT_TRUE(view.OpenParentOf(CItemHandle(c), true));
  EXPECT_EQ(view.GetOpenModule(), b);
  EXPECT_EQ(view.GetSelectedItems(), (std::vector<CInst*>{c}));
  EXPECT_FALSE(view.OpenModule(nullptr, false));
  // Deleting a module forgets its rows and those below it.
  view.Navigation().ForgetItems({a});
  // Only a was named, yet b goes too, because it lies below a.
  EXPECT_EQ(view.Navigation().GetNavigatorRows(), (Rows{s.root()}));
  view.OpenModule(s.root(), false);
  // A product builds no navigator.
  {
    wb::ScopedRunMode product(3);
    CSchematicWnd productWnd;
    productWnd.AttachSynth(&s.synth);
    EXPECT_TRUE(productWnd.GetView().Navigation().GetNavigatorRows().empty());
    productWnd.AttachSynth(nullptr);
  }
  // The panel is declared after the window and so is destroyed before it. It must be unlinked
  // here, or the view would keep a pointer to a panel that is gone.
  view.Navigation().SetNavigatorPanel(nullptr);
  wnd.AttachSynth(&s.synth);
  wnd.AttachSynth(nullptr);
}

TEST_F(WindowServices, BookmarksGoAndComeBack) {
  CInstCustom* a = AddModule(s.root(), 4, 4, "A");
  CInstCustom* b = AddModule(s.root(), 20, 4, "B");
  CSchematicWnd wnd;
  CSchematicView& view = wnd.GetView();
  CFakePanel bookmarks;
  view.Navigation().SetBookmarkPanel(&bookmarks);
  wnd.AttachSynth(&s.synth);
  EXPECT_FALSE(view.Navigation().SetBookmark(CItemHandle(s.Probe({}, {})), 0));  // not a module
  EXPECT_TRUE(view.Navigation().SetBookmark(CItemHandle(a), 3));
  // Numbers count from 0 and the keys from F1, so number 3 reads F4.
  EXPECT_EQ(view.Navigation().GetBookmarkKeyText(CItemHandle(a)), "F4");
  EXPECT_EQ(view.Navigation().GetBookmarkKeyText(CItemHandle(b)), "");
  EXPECT_FALSE(view.Navigation().SetBookmark(CItemHandle(a), 3));  // nothing to do
  // Number 3 moves to b.
  bookmarks.calls.clear();
  // A number belongs to one module at a time. Giving it to b takes it from a, and the panel hears
  // of the two changes as a single relayout.
  EXPECT_TRUE(view.Navigation().SetBookmark(CItemHandle(b), 3));
  EXPECT_EQ(bookmarks.calls, (std::vector<std::string>{"relayout"}));
  EXPECT_EQ(view.Navigation().GetBookmarkKeyText(CItemHandle(a)), "");
  EXPECT_TRUE(view.Navigation().SetBookmark(CItemHandle(a), 0));
  EXPECT_FALSE(view.Navigation().GoToBookmark(7));
  // The same key twice returns to the module open before the first press.
  ASSERT_TRUE(view.Navigation().GoToBookmark(3));
  EXPECT_EQ(view.GetOpenModule(), b);
  ASSERT_TRUE(view.Navigation().GoToBookmark(3));
  EXPECT_EQ(view.GetOpenModule(), s.root());
  ASSERT_TRUE(view.Navigation().GoToBookmark(0));
  EXPECT_EQ(view.GetOpenModule(), a);
  view.Navigation().ForgetItems({b});
  // b is forgotten with its number 3; the row left is a, under number 0.
  EXPECT_EQ(view.Navigation().GetBookmarkRows().size(), 1u);
  view.OpenModule(s.root(), false);
  view.Navigation().SetBookmarkPanel(nullptr);
  wnd.AttachSynth(nullptr);
}

TEST_F(WindowServices, TheStatusBarAndPanelsFollowZoom) {
  CSchematicWnd wnd;
  wnd.AttachSynth(&s.synth);
  CSchematicView& view = wnd.GetView();
  CFakeStatusbar statusbar;
  CFakePanel navigator, bookmarks;
  view.Navigation().SetNavigatorPanel(&navigator);
  view.Navigation().SetBookmarkPanel(&bookmarks);
  // Linking reports the current zoom once, even though the view and the status bar call each other
  // on the way.
  statusbar.AttachView(&view);
  EXPECT_EQ(view.Navigation().GetStatusbar(), &statusbar);
  EXPECT_EQ(statusbar.zooms, (std::vector<float>{view.GetZoom()}));
  navigator.calls.clear();
  // The zoom becomes a whole number: 12.4 is stored and reported as 12.
  view.SetZoomAt(Gdiplus::PointF(0, 0), 12.4f);
  EXPECT_EQ(statusbar.zooms.back(), 12.0f);
  EXPECT_EQ(navigator.calls, (std::vector<std::string>{"refresh 1"}));
  view.Navigation().DisablePanelRefresh();
  view.Navigation().EnablePanelRefresh();
  // This list was never cleared, so it also shows that linking the panel sent nothing to it; the
  // first entry comes from the zoom.
  EXPECT_EQ(bookmarks.calls, (std::vector<std::string>{"refresh 1", "disable", "enable"}));
  // The three fakes are declared after the window and are destroyed before it, so each must be
  // unlinked while it still exists.
  view.Navigation().SetStatusbar(nullptr);  // the status bar goes first here
  view.Navigation().SetNavigatorPanel(nullptr);
  view.Navigation().SetBookmarkPanel(nullptr);
  wnd.AttachSynth(nullptr);
}

TEST_F(WindowServices, TheViewUnlinksItsStatusBar) {
  CFakeStatusbar statusbar;
  {
    // A view without a window. Its end alone must tell the status bar, which would otherwise keep
    // a pointer to a destroyed view.
    CSchematicView view(nullptr);
    view.Navigation().SetStatusbar(&statusbar);
    EXPECT_EQ(statusbar.view, &view);
  }
  EXPECT_EQ(statusbar.view, nullptr);
}

TEST_F(WindowServices, TheSelectionFlashesOnceAndIsPaintedPlainAgain) {
  wb::RegisterSchematicDrawing();
  CInstCustom* a = AddModule(s.root(), 4, 4, "A");
  CSchematicWndServicesRecordingWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 200, 100}, nullptr, 0, true));
  wnd.AttachSynth(&s.synth);
  // The edit mark's overlay pass (drawn as nothing here) tells what each render saw.
  wnd.Overlays().SetEditMark(CItemHandle(a), -1, true);
  wnd.GetView().Navigation().FlashSelection();  // nothing selected: nothing happens
  EXPECT_TRUE(wnd.flashFlags.empty());
  wnd.GetView().SetSelected(CItemHandle(a), true);
  // Paints the selected state without a flash; the picture taken next is the one the end result
  // must match.
  wnd.Repaint(0);
  std::unique_ptr<Gdiplus::Bitmap> plain(wb::CaptureWindow(wnd.GetSafeHwnd()));
  wnd.flashFlags.clear();
  // No loop is pumped after this call, so the three renders checked below happen before it
  // returns.
  wnd.GetView().Navigation().FlashSelection();
  // Rendered plain, redrawn flashing, repainted plain.
  EXPECT_EQ(wnd.flashFlags, (std::vector<BYTE>{0, 1, 0}));
  EXPECT_EQ(wnd.GetView().GetSelection().front().m_flag, 0);
  std::unique_ptr<Gdiplus::Bitmap> after(wb::CaptureWindow(wnd.GetSafeHwnd()));
  // Counts the differing pixels over the whole client area of 200 by 100; a single one left from
  // the flash would fail the test.
  int differ = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      Gdiplus::ARGB p = 0, q = 0;
      plain->GetPixel(x, y, &p);
      after->GetPixel(x, y, &q);
      differ += p != q;
    }
  EXPECT_EQ(differ, 0);
  wnd.AttachSynth(nullptr);
}

// The engine's side: a top module's panel asks the host for the editor size, and opening a module
// takes in the notifications its editors left waiting.
class CFakeHost : public IVstPlugin {
 public:
  std::vector<std::pair<int, int>> sizes;
  void RequestEditorResize(int w, int h) override { sizes.emplace_back(w, h); }
};

class CNotifyWnd : public CWnd {
 public:
  int notifies = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) ++notifies;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Two links between synth and surroundings: the size request for the host, and the delivery of
// waiting notifications when another module opens.
TEST_F(WindowServices, EngineAsksTheHostToFitTheTopModulesPanel) {
  CInstCustom* top = AddModule(s.root(), 4, 4, "Top");
  CInstCustom* inner = AddModule(top, 2, 2, "Inner");
  // The request is the panel's size times the root's zoom. A top module of 10 by 4 would ask for
  // 30 by 12.
  s.root()->SetViewZoom(3);
  CFakeHost host;
  s.synth.Host().OnModuleViewChanged(top);  // no host: nothing
  s.synth.Host().SetHostInterface(&host);
  // inner sits one level deeper, in top rather than in the root, so its size is not the editor's
  // and no request goes out.
  s.synth.Host().OnModuleViewChanged(inner);  // not the top module
  s.synth.Host().OnModuleViewChanged(nullptr);
  EXPECT_TRUE(host.sizes.empty());
  s.synth.Host().OnModuleViewChanged(top);
  ASSERT_EQ(host.sizes.size(), 1u);
  EXPECT_EQ(host.sizes[0], std::make_pair(top->GetWidth() * 3, top->GetHeight() * 3));
  // The host is a local while the synth belongs to the fixture and lives longer, so the pointer
  // must be taken back here.
  s.synth.Host().SetHostInterface(nullptr);

  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 40, 40}, nullptr, 0, true));
  wnd.AttachSynth(&s.synth);
  CNotifyWnd editor;
  ASSERT_TRUE(editor.Create(RECT{0, 0, 10, 10}, nullptr, 0, false));
  // Both messages stay in the queue, since no loop is pumped. The count of 2 after
  // SetCurrentModule therefore shows that the change of module delivered them itself.
  editor.PostMessage(WM_NOTIFY, 0, 0);
  editor.PostMessage(WM_NOTIFY, 0, 0);
  s.synth.Session().SetCurrentModule(top);
  EXPECT_EQ(editor.notifies, 2);
  s.synth.Session().SetCurrentModule(nullptr);
  wnd.AttachSynth(nullptr);
}

}  // namespace
