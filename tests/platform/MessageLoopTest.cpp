// The UI loop: window-less timers on the headless loop's virtual clock, message order, and the
// real loop's thread with synchronous stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/MessageLoop_headless.h"
#include "platform/MessageLoop_posix.h"

namespace {

std::vector<std::pair<UINT_PTR, DWORD>> g_fired;  // (timer id, time) in firing order
UINT_PTR g_killInProc = 0;

void RecordTimer(HWND, UINT message, UINT_PTR id, DWORD time) {
  EXPECT_EQ(message, WM_TIMER);
  g_fired.emplace_back(id, time);
  if (g_killInProc == id) KillTimer(nullptr, id);
}

class HeadlessLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fired.clear();
    g_killInProc = 0;
  }
  wb::CHeadlessMessageLoop loop{true};
};

}  // namespace

TEST_F(HeadlessLoop, TimersFireOnTheVirtualClockInDueOrder) {
  UINT_PTR a = SetTimer(nullptr, 0, 30, RecordTimer);
  UINT_PTR b = SetTimer(nullptr, 0, 20, RecordTimer);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(a, b);
  EXPECT_EQ(loop.AdvanceTime(19), 0);
  EXPECT_EQ(loop.AdvanceTime(41), 5);  // b at 20, 40 and 60, a at 30 and 60; 60 is included
  std::vector<std::pair<UINT_PTR, DWORD>> expected{{b, 20}, {a, 30}, {b, 40}, {a, 60}, {b, 60}};
  EXPECT_EQ(g_fired, expected);
  EXPECT_TRUE(KillTimer(nullptr, a));
  EXPECT_FALSE(KillTimer(nullptr, a));
  g_fired.clear();
  loop.AdvanceTime(40);
  expected = {{b, 80}, {b, 100}};
  EXPECT_EQ(g_fired, expected);
}

TEST_F(HeadlessLoop, SetTimerReplacesAnExistingIdAndRaisesShortPeriods) {
  UINT_PTR id = SetTimer(nullptr, 0, 1, RecordTimer);  // raised to 10 ms
  loop.AdvanceTime(9);
  EXPECT_TRUE(g_fired.empty());
  loop.AdvanceTime(1);
  ASSERT_EQ(g_fired.size(), 1u);
  EXPECT_EQ(SetTimer(nullptr, id, 50, RecordTimer), id);  // same id: replaced, restarted
  EXPECT_NE(SetTimer(nullptr, 9999, 50, RecordTimer), 9999u);  // unknown id: a new one
  g_fired.clear();
  loop.AdvanceTime(49);
  EXPECT_TRUE(g_fired.empty());
}

TEST_F(HeadlessLoop, KilledTimersNeverRunAgain) {
  // Killed from its own procedure.
  UINT_PTR a = SetTimer(nullptr, 0, 10, RecordTimer);
  g_killInProc = a;
  loop.AdvanceTime(100);
  EXPECT_EQ(g_fired.size(), 1u);

  // Taken from the queue, then killed before it is dispatched.
  g_fired.clear();
  UINT_PTR b = SetTimer(nullptr, 0, 10, RecordTimer);
  loop.MoveClock(10);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, b);
  EXPECT_TRUE(KillTimer(nullptr, b));
  DispatchMessage(&msg);
  EXPECT_TRUE(g_fired.empty());
}

TEST_F(HeadlessLoop, PostedMessagesRunBeforeTimersAndInOrder) {
  std::string order;
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { g_fired.emplace_back(0, 0); });
  loop.Post([&] { order += 'a'; });
  loop.Post([&] {
    order += 'b';
    wb::CMessageLoop::Current()->Post([&] { order += 'd'; });  // posted while pumping: same pump
  });
  loop.Post([&] { order += 'c'; });
  EXPECT_EQ(loop.PumpMessages(), 4);
  EXPECT_EQ(order, "abcd");
  loop.Post([&] { order += g_fired.empty() ? 'e' : 'x'; });
  loop.AdvanceTime(10);
  EXPECT_EQ(order, "abcde");
  EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(HeadlessLoop, PeekFiltersByMessageAndWindow) {
  auto* window = reinterpret_cast<HWND>(0x1234);
  std::vector<UINT> seen;
  loop.SetWindowDispatcher([&](const MSG& m) {
    seen.push_back(m.message);
    return LRESULT{0};
  });
  ASSERT_TRUE(PostMessage(window, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessage(window, WM_USER + 2, 0, 0));
  ASSERT_TRUE(PostMessage(nullptr, WM_USER + 3, 0, 0));
  MSG msg;
  EXPECT_TRUE(PeekMessage(&msg, window, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2u);
  EXPECT_TRUE(PeekMessage(&msg, window, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&msg, window, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  loop.PumpMessages();
  EXPECT_EQ(seen, std::vector<UINT>{WM_USER + 1});  // the thread message has no window to go to
}

TEST_F(HeadlessLoop, AnInnerLoopHandsTheThreadBack) {
  {
    wb::CHeadlessMessageLoop inner;
    EXPECT_EQ(wb::CMessageLoop::Current(), &inner);
  }
  EXPECT_EQ(wb::CMessageLoop::Current(), &loop);
}

TEST_F(HeadlessLoop, SendFromAnotherThreadRunsOnTheLoopThread) {
  std::thread::id ranOn;
  std::atomic<bool> sent{false};
  std::thread other([&] {
    EXPECT_EQ(SetTimer(nullptr, 0, 10, RecordTimer), 0u);  // this thread has no loop
    EXPECT_TRUE(loop.Send([&] { ranOn = std::this_thread::get_id(); }));
    sent = true;
  });
  while (!sent) loop.PumpMessages();
  other.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// A sender that may wait only so long gives up on a loop thread that is busy, and its task then
// never runs (it would use what the sender no longer holds); one that begins in time is waited
// for to its end.
TEST_F(HeadlessLoop, SendWithALimitGivesUpOnABusyLoopThread) {
  std::atomic<int> runs{0};
  bool answered = true;
  std::thread busy([&] { answered = loop.Send([&] { ++runs; }, 20); });
  busy.join();  // the loop's thread does not pump meanwhile
  EXPECT_FALSE(answered);
  loop.PumpMessages();
  EXPECT_EQ(runs.load(), 0);

  std::atomic<bool> sent{false};
  std::thread waiting([&] {
    answered = loop.Send(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          ++runs;
        },
        10000);
    sent = true;
  });
  while (!sent) loop.PumpMessages();
  waiting.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(runs.load(), 1);
}

// Input that a library already read from a watched descriptor into a queue of its own (as Xlib
// does while it waits for a reply) is taken before the loop waits, though the descriptor stays
// quiet.
TEST(PosixLoop, InputQueuedBesideAQuietDescriptorIsTakenBeforeWaiting) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int queued = 0;  // on the loop's thread only
  std::atomic<int> taken{0};
  wb::CPosixMessageLoop loop;
  loop.WatchFileDescriptor(
      fds[0],
      [&] {
        for (; queued > 0; --queued) ++taken;
      },
      [&] { return queued > 0; });
  ASSERT_TRUE(loop.Start(false));
  ASSERT_TRUE(loop.Send([&] { queued = 2; }));
  for (int i = 0; i < 5000 && taken < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(taken.load(), 2);
  loop.Stop();
  close(fds[0]);
  close(fds[1]);
}

TEST(PosixLoop, RunsTimersOnItsThreadAndStopsSynchronously) {
  static std::atomic<int> ticks{0};
  static std::atomic<bool> onLoopThread{true};
  static wb::CPosixMessageLoop* current = nullptr;
  ticks = 0;
  wb::CPosixMessageLoop loop;
  current = &loop;
  ASSERT_TRUE(loop.Start(false));
  UINT_PTR id = 0;
  ASSERT_TRUE(loop.Send([&] {
    id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
      if (!current->IsLoopThread()) onLoopThread = false;
      ++ticks;
    });
  }));
  ASSERT_NE(id, 0u);
  for (int i = 0; i < 5000 && ticks < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(ticks.load(), 3);
  EXPECT_TRUE(onLoopThread);
  EXPECT_TRUE(loop.KillTimer(nullptr, id));  // from another thread
  ASSERT_TRUE(loop.Send([] {}));               // a tick that ran meanwhile has ended
  int after = ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(ticks.load(), after);
  loop.Stop();
  EXPECT_FALSE(loop.Post([] {}));
  EXPECT_FALSE(loop.Send([] {}));
}

// A tick that waits for a lock the killing thread holds (the engine's, held by a thread that
// stops a component's timer) does not hold up KillTimer: it returns while the tick still waits,
// and the tick runs on once the lock is free.
TEST(PosixLoop, KillingFromAnotherThreadDoesNotWaitForARunningTick) {
  static std::timed_mutex engine;
  static std::atomic<bool> tickWaits{false}, tickEnded{false};
  static std::atomic<int> ticks{0};
  wb::CPosixMessageLoop loop;
  ASSERT_TRUE(loop.Start(false));
  std::unique_lock held(engine);
  UINT_PTR id = 0;
  ASSERT_TRUE(loop.Send([&] {
    id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
      ++ticks;
      tickWaits = true;
      // Bounded, so that a loop that waited for the tick fails here instead of hanging.
      if (engine.try_lock_for(std::chrono::seconds(10))) engine.unlock();
      tickEnded = true;
    });
  }));
  for (int i = 0; i < 5000 && !tickWaits; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(tickWaits);
  EXPECT_TRUE(loop.KillTimer(nullptr, id));
  EXPECT_FALSE(tickEnded);  // returned while the tick still waits
  held.unlock();
  ASSERT_TRUE(loop.Send([] {}));
  EXPECT_TRUE(tickEnded);
  EXPECT_EQ(ticks.load(), 1);  // killed: no further tick
  loop.Stop();
}
