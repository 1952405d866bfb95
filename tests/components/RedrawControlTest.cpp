// The redraw control components: the limiter's one trigger per tick, deferred requests of the
// host's input path redrawn at the next tick (with the area they had then), immediate requests
// while redraws are suspended, and the suspended reading; and the same components triggered from a
// render thread while the UI thread ticks (the flags both sides write are atomic).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "components/gui/RedrawControl.h"
#include "platform/MessageLoop_headless.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;
using wbtest::CProbe;

// The host above a chain: counts whole redraws and records areas.
class CRedrawControlHost : public wbtest::CPinned {
 public:
  explicit CRedrawControlHost(CInstCustom* parent) : CPinned(parent, {}, {View}) {}
  std::atomic<int> redraws{0};
  std::vector<Gdiplus::RectF> areas;
  void R2L_Redraw(DWORD, WORD) override { ++redraws; }
  void R2L_RedrawArea(DWORD, Gdiplus::RectF* area, WORD) override { areas.push_back(*area); }
};

// An area source whose answer a test moves.
class CArea : public CProbe {
 public:
  explicit CArea(CInstCustom* parent) : CProbe(parent, {}, {Area}) {}
  Gdiplus::RectF area;
  Gdiplus::RectF* R2L_GetArea(DWORD, WORD) override { return &area; }
};

struct Scene {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  CRedrawControlHost* host = s.Add(new CRedrawControlHost(s.root()));
  CProbe* trigger = s.Probe({}, {Trigger});
  CProbe* immediate = s.Probe({}, {Boolean});
  CArea* area = s.Add(new CArea(s.root()));
};

TEST(RedrawControl, LimiterPassesOneTriggerPerTick) {
  Scene sc;
  auto* limiter = sc.s.Add(wbtest::MakeKind<CInstRedrawLimiter>(TypeIds::RedrawLimiter, sc.s.root()));
  CProbe* out = sc.s.Probe({Trigger}, {});
  sc.s.Link(sc.trigger, 0, limiter, 0);
  sc.s.Link(limiter, 0, out, 0);
  for (int k = 0; k < 3; ++k) sc.trigger->GetOutput(0)->SendTrigger(sc.trigger->NewTriggerId());
  EXPECT_EQ(out->triggers.size(), 1u);  // the first at once
  limiter->Tick();
  EXPECT_EQ(out->triggers.size(), 2u);  // the held ones as one
  limiter->Tick();
  EXPECT_EQ(out->triggers.size(), 2u);
  {
    wb::ScopedRedrawDeferral midi;  // the host's input path waits for the tick
    sc.trigger->GetOutput(0)->SendTrigger(sc.trigger->NewTriggerId());
  }
  EXPECT_EQ(out->triggers.size(), 2u);
  limiter->Tick();
  EXPECT_EQ(out->triggers.size(), 3u);
}

TEST(RedrawControl, InvalidateNowDeferredOrImmediate) {
  Scene sc;
  auto* whole = sc.s.Add(wbtest::MakeKind<CInstDrawInvalidate>(TypeIds::DrawInvalidate, sc.s.root()));
  sc.s.Link(sc.host, 0, whole, 0);
  sc.s.Link(sc.trigger, 0, whole, 1);
  sc.s.Link(sc.immediate, 0, whole, 2);
  auto fire = [&] { sc.trigger->GetOutput(0)->SendTrigger(sc.trigger->NewTriggerId()); };
  fire();
  EXPECT_EQ(sc.host->redraws, 1);
  sc.s.synth.Redraws().SuspendRedraw();
  fire();
  EXPECT_EQ(sc.host->redraws, 1);  // dropped
  sc.immediate->boolean = true;
  sc.immediate->GetOutput(0)->SendTrigger(sc.immediate->NewTriggerId());
  fire();
  EXPECT_EQ(sc.host->redraws, 2);  // immediate, suspended or not
  sc.s.synth.Redraws().ResumeRedraw();

  // An area: a request of the host's input path redraws, at the tick, where the area was and is.
  auto* part = sc.s.Add(wbtest::MakeKind<CInstDrawInvalidateArea>(TypeIds::DrawInvalidateArea, sc.s.root()));
  sc.s.Link(sc.host, 0, part, 0);
  sc.s.Link(sc.area, 0, part, 1);
  sc.s.Link(sc.trigger, 0, part, 2);
  sc.area->area = Gdiplus::RectF(1, 1, 2, 2);
  {
    wb::ScopedRedrawDeferral midi;
    sc.trigger->GetOutput(0)->SendTrigger(sc.trigger->NewTriggerId());
  }
  EXPECT_TRUE(sc.host->areas.empty());
  sc.area->area = Gdiplus::RectF(4, 0, 1, 1);
  sc.loop.AdvanceTime(10);
  ASSERT_EQ(sc.host->areas.size(), 1u);
  const Gdiplus::RectF r = sc.host->areas[0];
  EXPECT_EQ(std::vector<float>({r.X, r.Y, r.Width, r.Height}), std::vector<float>({1, 0, 4, 3}));

  auto* suspended = sc.s.Add(wbtest::MakeKind(TypeIds::RedrawsSuspended, sc.s.root()));
  EXPECT_FALSE(suspended->R2L_GetBoolean(1, 0));
  sc.s.synth.Redraws().SuspendRedraw();
  EXPECT_TRUE(suspended->R2L_GetBoolean(2, 0));
  sc.s.synth.Redraws().ResumeRedraw();
  auto* loose = wbtest::MakeKind(TypeIds::RedrawsSuspended, nullptr);
  EXPECT_FALSE(loose->R2L_GetBoolean(3, 0));  // no engine
  delete loose;
}

// A render thread triggers the components on the host's input path while the UI thread ticks.
TEST(RedrawControlThreads, RenderThreadTriggersWhileTheUiThreadTicks) {
  Scene sc;
  auto* whole = sc.s.Add(wbtest::MakeKind<CInstDrawInvalidate>(TypeIds::DrawInvalidate, sc.s.root()));
  auto* limiter = sc.s.Add(wbtest::MakeKind<CInstRedrawLimiter>(TypeIds::RedrawLimiter, sc.s.root()));
  sc.s.Link(sc.host, 0, whole, 0);
  sc.s.Link(sc.trigger, 0, whole, 1);
  sc.s.Link(sc.trigger, 0, limiter, 0);
  sc.s.Link(limiter, 0, whole, 1);
  std::atomic<bool> done{false};
  std::thread render([&] {
    for (int k = 0; k < 2000; ++k) {
      wb::ScopedRedrawDeferral midi;
      sc.trigger->GetOutput(0)->SendTrigger(sc.trigger->NewTriggerId());
    }
    done = true;
  });
  while (!done) {
    whole->Tick();
    limiter->Tick();
  }
  render.join();
  whole->Tick();
  limiter->Tick();
  whole->Tick();
  EXPECT_GT(sc.host->redraws.load(), 0);
  EXPECT_FALSE(whole->IsPending());
}

}  // namespace
