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
