// The waves of the trigger thread's workers against the UI thread: a timer firing and the UI
// thread editing the links the waves cross, all under the engine's GUI mutex. The workers' waves
// and the timer's ticks write the same unguarded probe, so ThreadSanitizer (label tsan) reports any
// wave that runs outside the mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "catalogue/ConnectorTypes.h"
#include "catalogue/TypeIdNames.h"
#include "catalogue/TypeIds.h"
#include "model/Link.h"
#include "platform/MessageLoop_headless.h"
#include "tests/support/MakeKind.h"
#include "tests/support/TestKinds.h"

namespace {

using namespace ConnectorTypes;

}  // namespace

TEST(LogicThreads, TriggerThreadWavesMeetATimerFiringWhileTheUiThreadEdits) {
  wb::CHeadlessMessageLoop loop;
  wbtest::Schematic s;
  CInst* thread = s.Add(wbtest::MakeKind(TypeIds::TriggerThread, s.root()));
  CInst* timer = s.Add(wbtest::MakeKind(TypeIds::CustomTimer, s.root()));
  wbtest::CProbe* source = s.Probe({}, {Int, Trigger});
  wbtest::CProbe* probe = s.Probe({Trigger, Trigger}, {});
  source->integer = 1;
  s.Link(source, 0, timer, 0);
  s.Link(source, 1, timer, 1);
  s.Link(timer, 0, probe, 1);
  CLink* route = s.Link(thread, 0, probe, 0);
  // Unguarded on purpose: every wave must hold the GUI mutex.
  int waves = 0, ticks = 0;
  probe->onTrigger = [&](DWORD, WORD index) { ++(index == 0 ? waves : ticks); };
  source->GetOutput(1)->SendTrigger(source->NewTriggerId());  // the timer runs, every 10 ms
  constexpr int kRounds = 40;
  for (int i = 0; i < kRounds; ++i) {
    thread->L2R_TriggerId(thread->NewTriggerId(), 0);
    thread->L2R_TriggerId(thread->NewTriggerId(), 0);
    loop.AdvanceTime(5);  // the timer fires on this thread
    {
      // An edit: the workers' route is taken away and laid again.
      std::lock_guard<CMutex> gui(s.synth.Redraws().GetPaintLock());
      route->Detach(false);
      route->Attach(false);
    }
  }
  // The workers finish; every tick and every wave reached the probe.
  for (int i = 0; i < 4000; ++i) {
    {
      std::lock_guard<CMutex> gui(s.synth.Redraws().GetPaintLock());
      if (waves == 2 * kRounds) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::lock_guard<CMutex> gui(s.synth.Redraws().GetPaintLock());
  EXPECT_EQ(waves, 2 * kRounds);
  EXPECT_EQ(ticks, kRounds * 5 / 10);
}
