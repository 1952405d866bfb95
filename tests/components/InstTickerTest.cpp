// The ticker components on the central tickers: made by type id, one shared timer per period
// that goes with the last of them, triggers from output 0, no ticks without an engine or while
// timers are suppressed, each engine's ticks under its own GUI mutex, tickers that go away
// during a tick, leaving on close and on unregistering, and the deferred redraw.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tests/support/TestKinds.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "components/gui/InstDrawRedraw.h"
#include "components/logic/InstTicker10.h"
#include "components/logic/InstTicker25.h"
#include "components/logic/InstTicker40.h"
#include "platform/WindowsTimer.h"
#include "platform/MessageLoop_headless.h"
#include "tests/support/MutexProbe.h"
#include "platform/RunMode.h"

namespace {

using namespace ConnectorTypes;

CInst* TickerMake(int typeId, CInstCustom* parent) {
  const wb::TypeIdRow* row = wb::FindTypeIdRow(typeId);
  const float position[2] = {0, 0};
  return row && row->creator ? row->creator(typeId, parent, position) : nullptr;
}

using wb::test::IsFreeForOtherThreads;

}  // namespace

TEST(InstTicker, MadeByTypeIdTheyShareOneTimerPerPeriod) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  struct Case {
    int typeId;
    int period;
    bool (*hasTimer)();
  };
  for (const Case& c : {Case{TypeIds::Ticker10, 10, &IWindowsTicker<10>::HasTimer},
                        Case{TypeIds::Ticker25, 25, &IWindowsTicker<25>::HasTimer},
                        Case{TypeIds::Ticker40, 40, &IWindowsTicker<40>::HasTimer}}) {
    SCOPED_TRACE(c.typeId);
    EXPECT_FALSE(c.hasTimer());
    CInst* first = s.Add(TickerMake(c.typeId, s.root()));
    ASSERT_NE(first, nullptr);
    std::unique_ptr<CInst> second(TickerMake(c.typeId, s.root()));
    EXPECT_EQ(first->GetTypeId(), c.typeId);
    EXPECT_FALSE(first->GetName().IsEmpty());
    wbtest::CProbe* probe = s.Probe({Trigger}, {});
    s.Link(first, 0, probe, 0);
    loop.AdvanceTime(3 * c.period);
    ASSERT_EQ(probe->triggers.size(), 3u);
    EXPECT_NE(probe->triggers[0].id, probe->triggers[1].id);  // a fresh trigger id each tick
    s.root()->GetContents()->RemoveComponent(first);
    delete first;
    EXPECT_TRUE(c.hasTimer());  // the second still ticks
    second.reset();
    EXPECT_FALSE(c.hasTimer());  // killed with the last one
  }
}

TEST(InstTicker, NoEngineOrSuppressedTimersMeanNoTicks) {
  wb::CHeadlessMessageLoop loop;
  {
    CInstTicker25 orphan(TypeIds::Ticker25, nullptr, Gdiplus::PointF(0, 0));
    EXPECT_FALSE(IWindowsTicker<25>::HasTimer());
  }
  wbtest::Schematic s;
  CInst* ticker = s.Add(TickerMake(TypeIds::Ticker10, s.root()));
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(ticker, 0, probe, 0);
  {
    wb::ScopedTimerSuppression suppressed;
    loop.AdvanceTime(50);
    EXPECT_TRUE(probe->triggers.empty());  // lost, not queued
  }
  loop.AdvanceTime(10);
  EXPECT_EQ(probe->triggers.size(), 1u);
}

TEST(InstTicker, EachEngineTicksUnderItsOwnLockAndTickersMayGoMidTick) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic other, s;
  // The other engine's ticker is first in the list; the next one goes away during the tick.
  CInst* first = other.Add(TickerMake(TypeIds::Ticker10, other.root()));
  CInst* ticker = s.Add(TickerMake(TypeIds::Ticker10, s.root()));
  auto* doomed = new CInstTicker10(TypeIds::Ticker10, s.root(), Gdiplus::PointF(0, 0));
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(ticker, 0, probe, 0);
  bool checked = false;
  probe->onTrigger = [&](DWORD, WORD) {
    EXPECT_FALSE(IsFreeForOtherThreads(s.synth.Redraws().GetPaintLock()));
    EXPECT_TRUE(IsFreeForOtherThreads(other.synth.Redraws().GetPaintLock()));
    checked = true;
    delete doomed;  // under the sanitizers: not ticked after it is gone
    doomed = nullptr;
  };
  loop.AdvanceTime(10);
  EXPECT_TRUE(checked);
  probe->onTrigger = nullptr;
  loop.AdvanceTime(10);
  EXPECT_EQ(probe->triggers.size(), 2u);
  (void)first;
}

TEST(InstTicker, LeavesOnCloseAndWhileUnregistered) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  auto* ticker = s.Add(static_cast<CInstTicker40*>(TickerMake(TypeIds::Ticker40, s.root())));
  wbtest::CProbe* probe = s.Probe({Trigger}, {});
  s.Link(ticker, 0, probe, 0);
  ticker->RemoveFromSchematic();  // unregisters: leaves the ticker
  EXPECT_FALSE(IWindowsTicker<40>::HasTimer());
  ticker->ReturnToSchematic();
  ticker->Register(ticker);  // registered again without leaving: still ticks once per period
  const size_t before = probe->triggers.size();  // the returning link may have sent one
  loop.AdvanceTime(40);
  EXPECT_EQ(probe->triggers.size(), before + 1);
  s.synth.NotifyClosingAndWait();  // about to close: no more ticks
  EXPECT_FALSE(IWindowsTicker<40>::HasTimer());
  loop.AdvanceTime(40);
  EXPECT_EQ(probe->triggers.size(), before + 1);
}

namespace {
struct Redraw : CInstDrawRedraw {
  using CInstDrawRedraw::CInstDrawRedraw;
  int redraws = 0;
  void DoRedraw() override { ++redraws; }
};
}  // namespace

TEST(InstTicker, DrawRedrawDefersToTheNextTick) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  Redraw r(TypeIds::Ticker10, s.root(), Gdiplus::PointF(0, 0));
  r.RequestRedraw();
  EXPECT_EQ(r.redraws, 1);  // at once
  {
    wb::ScopedRedrawDeferral midi;
    r.RequestRedraw();
  }
  EXPECT_EQ(r.redraws, 1);
  EXPECT_TRUE(r.IsPending());
  loop.AdvanceTime(10);
  EXPECT_EQ(r.redraws, 2);
  EXPECT_FALSE(r.IsPending());
  // Suspended redraws drop the request.
  s.synth.Redraws().SuspendRedraw();
  r.RequestRedraw();
  EXPECT_EQ(r.redraws, 2);
  EXPECT_FALSE(r.IsPending());
  s.synth.Redraws().ResumeRedraw();
  // An exported plug-in with its editor closed drops the deferred redraw.
  wb::ScopedRunMode plugin(3);
  s.synth.SetEditorOpen(false);
  {
    wb::ScopedRedrawDeferral deferred;
    r.RequestRedraw();
  }
  loop.AdvanceTime(10);
  EXPECT_EQ(r.redraws, 2);
  EXPECT_FALSE(r.IsPending());
}
