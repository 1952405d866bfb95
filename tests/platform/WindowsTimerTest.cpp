// Window-less timers on the headless loop: ticks, suppression, killing and stale ids.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/WindowsTimer.h"
#include "platform/MessageLoop_headless.h"

namespace {

struct Counter : IWindowsTimer {
  int ticks = 0;
  std::unique_ptr<CWindowsTimer>* killOnTick = nullptr;
  void OnTimer() override {
    ++ticks;
    if (killOnTick) killOnTick->reset();
  }
};

}  // namespace

TEST(WindowsTimer, TicksOnTheLoopThatCreatedIt) {
  wb::CHeadlessMessageLoop loop;
  Counter a, b;
  CWindowsTimer ta(10, &a), tb(25, &b);
  ASSERT_NE(ta.GetId(), 0u);
  loop.AdvanceTime(100);
  EXPECT_EQ(a.ticks, 10);
  EXPECT_EQ(b.ticks, 4);
  ta.Kill();
  ta.Kill();
  loop.AdvanceTime(100);
  EXPECT_EQ(a.ticks, 10);
  EXPECT_EQ(b.ticks, 8);
}

TEST(WindowsTimer, SuppressionDropsTicks) {
  wb::CHeadlessMessageLoop loop;
  Counter a;
  CWindowsTimer timer(10, &a);
  {
    wb::ScopedTimerSuppression suppress;
    loop.AdvanceTime(50);
    EXPECT_EQ(a.ticks, 0);
  }
  EXPECT_FALSE(CWindowsTimer::IsSuppressed());
  loop.AdvanceTime(10);  // lost ticks are not made up
  EXPECT_EQ(a.ticks, 1);
}

TEST(WindowsTimer, StaleIdsAreKilledAndDeletingInATickIsSafe) {
  wb::CHeadlessMessageLoop loop;
  // A timer whose id is not in the table (killed, message still delivered) is killed again.
  UINT_PTR stale = SetTimer(nullptr, 0, 10, CWindowsTimer::WindowsTimerProc);
  loop.AdvanceTime(10);
  EXPECT_FALSE(loop.HasTimer(nullptr, stale));

  Counter a;
  auto timer = std::make_unique<CWindowsTimer>(10, &a);
  a.killOnTick = &timer;
  loop.AdvanceTime(100);
  EXPECT_EQ(a.ticks, 1);
  EXPECT_EQ(timer, nullptr);

  // Without a loop on this thread nothing starts.
  std::thread([] {
    Counter c;
    CWindowsTimer none(10, &c);
    EXPECT_EQ(none.GetId(), 0u);
  }).join();
}

// A timer made or killed on a thread without a loop of its own (a plug-in's instance built on the
// host's thread, a component started from the audio thread) runs on the UI loop.
TEST(WindowsTimer, ATimerMadeOnAThreadWithoutALoopTicksOnTheUiLoop) {
  wb::CHeadlessMessageLoop loop(true);
  Counter a;
  std::unique_ptr<CWindowsTimer> timer;
  std::thread([&] { timer = std::make_unique<CWindowsTimer>(10, &a); }).join();
  ASSERT_TRUE(timer->IsRunning());
  EXPECT_TRUE(loop.HasTimer(nullptr, timer->GetId()));
  loop.AdvanceTime(50);
  EXPECT_EQ(a.ticks, 5);
  const UINT_PTR id = timer->GetId();
  std::thread([&] { timer->Kill(); }).join();
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_FALSE(loop.HasTimer(nullptr, id));
  loop.AdvanceTime(50);
  EXPECT_EQ(a.ticks, 5);
}

// Without any loop the timer says that it does not run; the scopes that hold ticks back count, so
// that two loads at once keep them held until both end.
TEST(WindowsTimer, NoLoopNoTimerAndSuppressionScopesCount) {
  std::thread([] {
    Counter c;
    CWindowsTimer none(10, &c);
    EXPECT_FALSE(none.IsRunning());
  }).join();
  wb::CHeadlessMessageLoop loop;
  Counter a;
  CWindowsTimer timer(10, &a);
  auto first = std::make_unique<wb::ScopedTimerSuppression>();
  auto second = std::make_unique<wb::ScopedTimerSuppression>();
  first.reset();  // the first load ends while the second goes on
  loop.AdvanceTime(30);
  EXPECT_EQ(a.ticks, 0);
  second.reset();
  loop.AdvanceTime(10);
  EXPECT_EQ(a.ticks, 1);
}
