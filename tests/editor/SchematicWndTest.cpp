// The schematic window on the headless window layer: its view's coordinates and scroll limits,
// the grid tile, the item-redraw rectangle, F10 as a plain key, what it does without an engine,
// and the two faults of its neighbours that it mends: an engine never keeps a pointer to a
// destroyed window (in any run mode), and a redraw asked for on another thread is queued for the
// UI thread's timer instead of painting there.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "editor/window/SchematicWnd.h"
#include "catalogue/TypeIdNames.h"
#include "engine/Synth.h"
#include "look/SchematicDrawing.h"
#include "model/InstCustom.h"
#include "platform/MessageLoop_headless.h"
#include "platform/RunMode.h"
#include "platform/WindowBackend.h"
#include "tests/support/CodeEditorsInstalled.h"
#include "tests/support/TestKinds.h"

namespace {

class CKeyWnd : public CSchematicWnd {
 public:
  std::vector<UINT> keysDown;

 protected:
  void OnKeyDown(UINT vk, UINT repeat, UINT flags) override {
    keysDown.push_back(vk);
    CSchematicWnd::OnKeyDown(vk, repeat, flags);
  }
};

struct SchematicWindow : ::testing::Test {
  SchematicWindow() {
    Gdiplus::Startup();
    wb::SetWindowBackend(wb::MakeHeadlessWindowBackend());
  }
  ~SchematicWindow() override { wb::SetWindowBackend(nullptr); }
  // A probe with a Float input and output at grid (2, 2).
  wbtest::CProbe* ProbeAtTwoTwo() {
    wbtest::CProbe* probe = s.Probe({2}, {2});
    probe->SetPosition(2, 2);
    return probe;
  }
  // The window of that size on the engine.
  void Open(CSchematicWnd& wnd, LONG width, LONG height) {
    ASSERT_TRUE(wnd.Create(RECT{0, 0, width, height}, nullptr, 0, true));
    wnd.AttachSynth(&s.synth);
  }
  wb::ScopedRunMode mode{0};
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s{false};
};

TEST_F(SchematicWindow, ScrollIsWholePixelsAndClampedToTheExtent) {
  CSchematicWnd wnd;
  wnd.AttachSynth(&s.synth);
  CSchematicView& view = wnd.GetView();
  view.SetZoomAt(Gdiplus::PointF(0, 0), 7.6f);
  EXPECT_EQ(view.GetZoom(), 8.0f);  // rounded
  struct Case {
    Gdiplus::PointF to;
    bool clamp;
    Gdiplus::PointF scroll;
  };
  const float limit = 8.0f * (1024 - 5);
  const Case cases[] = {
      {{10.4f, 20.6f}, true, {10, 21}},
      {{-5, -7}, true, {0, 0}},
      {{-5, -7}, false, {-5, -7}},
      {{1e6f, 3}, true, {limit, 3}},
  };
  for (const Case& c : cases) {
    view.ScrollTo(c.to, c.clamp);
    EXPECT_EQ(view.GetScroll().X, c.scroll.X);
    EXPECT_EQ(view.GetScroll().Y, c.scroll.Y);
  }
  EXPECT_FALSE(view.ScrollTo(Gdiplus::PointF(limit, 3), true));  // no change
  const Gdiplus::PointF client = view.ViewToClient(Gdiplus::PointF(100, 50));
  EXPECT_EQ(client.X, 100 - limit);
  EXPECT_EQ(view.ClientToView(client).X, 100);
  view.SetZoomAt(Gdiplus::PointF(0, 0), 0.2f);
  EXPECT_EQ(view.GetZoom(), 1.0f);
  wnd.AttachSynth(nullptr);
}

TEST_F(SchematicWindow, GridTileIsTenUnitsAndItsPeriodFive) {
  struct Case {
    float zoom;
    int tile, period;
  };
  for (const Case& c : {Case{8, 80, 40}, Case{16, 160, 80}, Case{3, 30, 15}, Case{2.5f, 25, 12}}) {
    wb::CGridTile grid;
    Gdiplus::Bitmap bitmap(10, 10, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(&bitmap);
    grid.Paint(&g, Gdiplus::RectF(0, 0, 10, 10), Gdiplus::PointF(3, 0), c.zoom);
    EXPECT_EQ(grid.GetTileSize(), c.tile) << c.zoom;
    EXPECT_EQ(grid.GetPeriod(), c.period) << c.zoom;
  }
}

TEST_F(SchematicWindow, ItemRectGrowsByAtLeastOnePixel) {
  wbtest::CProbe* probe = ProbeAtTwoTwo();
  CSchematicWnd wnd;
  ASSERT_NO_FATAL_FAILURE(Open(wnd, 200, 200));
  for (const auto& [zoom, grow] : {std::pair{4.0f, 1}, {8.0f, 1}, {16.0f, 2}, {24.0f, 3}}) {
    wnd.GetView().SetZoomAt(Gdiplus::PointF(0, 0), zoom);
    static_cast<ISchematicView&>(wnd).RedrawItemRect(probe, CPixelRect{20, 20, 30, 30});
    EXPECT_EQ(wnd.Painting().GetLastItemRect(), (CPixelRect{20 - grow, 20 - grow, 30 + grow, 30 + grow})) << zoom;
  }
  // During a move (drag mode 2) item redraws wait.
  wnd.Gestures().SetDragMode(2);
  EXPECT_TRUE(static_cast<ISchematicView&>(wnd).IsPaintingBlocked());
  wnd.Gestures().SetDragMode(0);
  wnd.AttachSynth(nullptr);
}

TEST_F(SchematicWindow, F10ReachesTheKeyHandlerAsAPlainKey) {
  CKeyWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 40, 40}, nullptr, 0, true));
  MSG msg{wnd.GetSafeHwnd(), WM_SYSKEYDOWN, VK_F10, 1, 0};
  EXPECT_TRUE(wnd.PreTranslateMessage(&msg));
  EXPECT_EQ(wnd.keysDown, (std::vector<UINT>{VK_F10}));
  MSG other{wnd.GetSafeHwnd(), WM_SYSKEYDOWN, VK_F1, 1, 0};
  EXPECT_FALSE(wnd.PreTranslateMessage(&other));
  EXPECT_TRUE(wnd.HasHandledOwnKeys());
}

TEST_F(SchematicWindow, WithoutAnEngineRepaintDoesNothingAndTimersRun) {
  CSchematicWnd wnd;
  ASSERT_TRUE(wnd.Create(RECT{0, 0, 40, 40}, nullptr, 0, true));
  EXPECT_TRUE(wnd.HasTimer(CSchematicWnd::kFlushTimer));
  EXPECT_TRUE(wnd.HasTimer(CSchematicWnd::kAnimTimer));
  EXPECT_TRUE(wnd.HasTimer(CSchematicWnd::kPollTimer));  // run mode 0
  wnd.SetBufferStale();
  wnd.Repaint(0);
  EXPECT_TRUE(wnd.Painting().IsBufferStale());  // nothing was rendered
  loop.AdvanceTime(120);             // the timers run without an engine
  wnd.StopTimer();
  EXPECT_FALSE(wnd.HasTimer(CSchematicWnd::kFlushTimer));
}

// Destroying the window in a plug-in's run mode leaves the engine without a dangling pointer.
TEST_F(SchematicWindow, AnEngineNeverKeepsADestroyedWindow) {
  for (int runMode : {0, 3}) {
    wb::ScopedRunMode modeHere(runMode);
    auto wnd = std::make_unique<CSchematicWnd>();
    ASSERT_TRUE(wnd->Create(RECT{0, 0, 40, 40}, nullptr, 0, true));
    wnd->AttachSynth(&s.synth);
    EXPECT_EQ(s.synth.Session().GetSchematicView(), wnd.get());
    wnd.reset();
    EXPECT_EQ(s.synth.Session().GetSchematicView(), nullptr) << "run mode " << runMode;
    // A redraw request now finds no window and does nothing.
    s.synth.Redraws().RedrawImmediately(nullptr, nullptr, true);
  }
}

TEST_F(SchematicWindow, RedrawsAskedForOnAnotherThreadArePaintedByTheTimer) {
  wbtest::CProbe* probe = ProbeAtTwoTwo();
  CSchematicWnd wnd;
  ASSERT_NO_FATAL_FAILURE(Open(wnd, 200, 120));
  wnd.Repaint(0);
  EXPECT_FALSE(wnd.Painting().IsBufferStale());
  std::thread other([&] { s.synth.Redraws().RedrawImmediately(probe, nullptr, false); });
  other.join();
  // Not painted on the other thread: queued, and the back buffer is still whole.
  EXPECT_TRUE(s.synth.Redraws().HasPendingRedraw(probe));
  EXPECT_FALSE(wnd.Painting().IsBufferStale());
  s.synth.Redraws().FlushRedraws();  // what the 10 ms timer runs on the UI thread
  EXPECT_FALSE(s.synth.Redraws().HasPendingRedraw(probe));
  EXPECT_TRUE(wnd.Painting().IsBufferStale());  // painted straight to the screen
  wnd.AttachSynth(nullptr);
}

}  // namespace

namespace {

// A selected module is drawn with its highlight and outline: the picture changes on the item and
// nowhere outside the selection's redraw rectangle, but for the top edge of the label's caption:
// the overlay draws the item again over itself, which darkens the caption's antialiased edge,
// and the caption reaches up to half a zoom unit above the label's edit rectangle (the redraw
// rectangle's margin is a quarter).
TEST_F(SchematicWindow, TheSelectionPaintsOnlyWithinItsRedrawRect) {
  wb::RegisterSchematicDrawing();
  auto* module = s.Add(new CInstCustom(TypeIds::Custom, s.root(), Gdiplus::PointF(0, 0)));
  module->SetPosition(6, 4);
  module->SetLabel("Selected");
  module->Resize(Gdiplus::SizeF(12, 4));
  CSchematicWnd wnd;
  ASSERT_NO_FATAL_FAILURE(Open(wnd, 240, 120));
  wnd.GetView().SetZoomAt(Gdiplus::PointF(0, 0), 8);
  wnd.Repaint(0);
  std::unique_ptr<Gdiplus::Bitmap> before(wb::CaptureWindow(wnd.GetSafeHwnd()));
  wnd.GetView().SetSelected(CItemHandle(module), true);
  wnd.Repaint(0);
  std::unique_ptr<Gdiplus::Bitmap> after(wb::CaptureWindow(wnd.GetSafeHwnd()));
  ASSERT_TRUE(before && after);
  const Gdiplus::RectF redraw = wnd.GetView().ViewToClientRect(wnd.GetView().GetSelectionRedrawRect(true));
  const Gdiplus::RectF label = wnd.GetView().ViewToClientRect(CItemHandle(module).GetLabelEditRect(8));
  int inside = 0, outside = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 240; ++x) {
      Gdiplus::ARGB a = 0, b = 0;
      before->GetPixel(x, y, &a);
      after->GetPixel(x, y, &b);
      if (a == b) continue;
      const bool in = x >= redraw.X && y >= redraw.Y && x < redraw.GetRight() && y < redraw.GetBottom();
      const bool captionEdge = y >= label.Y - 4 && y < label.Y && x >= label.X - 4 && x < label.GetRight() + 4;
      if (!in && captionEdge) continue;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
  wnd.AttachSynth(nullptr);
}

}  // namespace
