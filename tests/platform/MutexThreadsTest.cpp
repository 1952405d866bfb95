// The re-entrant mutex between threads that meet on it: every holder is alone inside, every
// thread that went to sleep on it is woken by a holder's last unlock, and a wait with a timeout
// gets the mutex when the holder lets go in time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Mutex.h"

namespace {

TEST(MutexThreads, HoldersAreAloneInsideAndEverySleeperIsWoken) {
  CMutex mutex;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  long total = 0;  // plain: only a holder touches it
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // The three ways in: the scoped lock, the Lockable face, and a wait with a timeout.
        const int way = (i + t) % 3;
        if (way == 0) {
          CSingleLock outer(&mutex, TRUE);
          CSingleLock inner(&mutex, TRUE);  // again on the same thread: only counted
          if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
          ++total;
          inside.fetch_sub(1);
        } else if (way == 1) {
          std::lock_guard<CMutex> lock(mutex);
          if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
          ++total;
          inside.fetch_sub(1);
        } else {
          ASSERT_TRUE(mutex.Lock(600000));
          if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
          ++total;
          inside.fetch_sub(1);
          mutex.Unlock();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(total, long{kThreads} * kRounds);
  // Free again: another thread takes it at once.
  bool got = false;
  std::thread last([&] {
    got = mutex.try_lock();
    if (got) mutex.unlock();
  });
  last.join();
  EXPECT_TRUE(got);
}

// A thread waits on the held mutex, with a timeout or without; the holder lets go only once the
// waiter sleeps on it, and the waiter then holds it, re-entrantly, until it lets go in turn.
TEST(MutexThreads, ASleepingWaiterGetsTheMutexWhenTheHolderLetsGo) {
  for (const DWORD timeout : {static_cast<DWORD>(INFINITE), DWORD{600000}}) {
    SCOPED_TRACE(timeout);
    CMutex mutex;
    CSingleLock held(&mutex, TRUE);
    std::atomic<bool> got{false};
    std::atomic<bool> release{false};
    std::thread waiter([&] {
      if (!mutex.Lock(timeout)) return;
      got = mutex.Lock(0) != FALSE;  // its own: taken again at once
      mutex.Unlock();
      while (!release.load()) std::this_thread::yield();
      mutex.Unlock();
    });
    while (!mutex.HasSleepers()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(got.load());
    held.Unlock();
    while (!got.load()) std::this_thread::yield();
    // The waiter holds it now: a try from here fails and leaves it held, and so does an unlock
    // from here, which is not the holder's.
    EXPECT_FALSE(mutex.try_lock());
    mutex.Unlock();
    EXPECT_FALSE(mutex.try_lock());
    release = true;
    waiter.join();
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
  }
}

}  // namespace
