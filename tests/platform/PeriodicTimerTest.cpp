// The periodic timer's stop is synchronous: once it returns, no callback runs, so memory the
// callback uses can be freed at once (the sanitizers catch a callback that still runs).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/PeriodicTimer.h"
#include "platform/Time.h"

namespace {

// Waits until a predicate holds (a generous bound, not a timing expectation).
template <typename Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 5000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pred();
}

}  // namespace

TEST(PeriodicTimer, StopIsSynchronous) {
  for (int round = 0; round < 20; ++round) {
    auto counter = std::make_unique<std::atomic<int>>(0);
    wb::CPeriodicTimer timer;
    std::atomic<int>* c = counter.get();
    timer.Start(1, [c] {
      int v = c->load();
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // widen the window for a race
      c->store(v + 1);
    });
    ASSERT_TRUE(WaitFor([&] { return c->load() >= 2; }));
    timer.Stop();
    counter.reset();  // freed while a late callback would still use it
    EXPECT_FALSE(timer.IsRunning());
  }
}

TEST(PeriodicTimer, CallbackMayStopItsOwnTimer) {
  std::atomic<int> ticks{0};
  auto timer = std::make_unique<wb::CPeriodicTimer>();
  wb::CPeriodicTimer* t = timer.get();
  std::atomic<bool> stopped{false};
  t->Start(1, [&] {
    if (++ticks == 3) {
      t->Stop();
      stopped = true;
    }
  });
  ASSERT_TRUE(WaitFor([&] { return stopped.load(); }));
  timer.reset();
  int after = ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ticks, after);
  EXPECT_EQ(after, 3);
}

namespace {
std::atomic<int> g_mmTicks{0};
std::atomic<UINT> g_killFromCallback{0};
void CALLBACK_Tick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  ++*reinterpret_cast<std::atomic<int>*>(user);
  ++g_mmTicks;
  if (g_killFromCallback == id) {
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    g_killFromCallback = 0;
  }
}
}  // namespace

TEST(PeriodicTimer, MultimediaTimerInterface) {
  auto counter = std::make_unique<std::atomic<int>>(0);
  UINT id = timeSetEvent(10, 0, CALLBACK_Tick, reinterpret_cast<DWORD_PTR>(counter.get()), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitFor([&] { return counter->load() >= 2; }));
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  counter.reset();
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);

  std::atomic<int> second{0};
  UINT self = timeSetEvent(10, 0, CALLBACK_Tick, reinterpret_cast<DWORD_PTR>(&second), TIME_PERIODIC);
  g_killFromCallback = self;
  ASSERT_TRUE(WaitFor([&] { return g_killFromCallback.load() == 0; }));
  EXPECT_EQ(timeKillEvent(self), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeSetEvent(0, 0, CALLBACK_Tick, 0, TIME_PERIODIC), 0u);
}

TEST(Time, MonotonicMilliseconds) {
  DWORD a = timeGetTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(static_cast<DWORD>(timeGetTime() - a), 1u);
  EXPECT_EQ(static_cast<DWORD>(wb::MonotonicMilliseconds()) - GetTickCount() <= 1u, true);
}
