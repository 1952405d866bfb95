// Whether another thread could take a mutex right now, and whether work waits for a mutex that
// another thread holds: probes for tests of what is held while a callback runs.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Mutex.h"

namespace wb::test {

inline bool IsFreeForOtherThreads(CMutex& mutex) {
  bool free = false;
  std::thread([&] {
    free = mutex.try_lock();
    if (free) mutex.unlock();
  }).join();
  return free;
}

// Runs `work` while another thread holds the mutex for 200 ms: whether the work had finished when
// that thread looked before letting go (false for work that waits for the mutex).
inline bool FinishesWhileHeld(CMutex& mutex, const std::function<void()>& work) {
  std::atomic<bool> locked{false}, done{false};
  bool doneWhileHeld = true;
  std::thread holder([&] {
    CSingleLock lock(&mutex, TRUE);
    locked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    doneWhileHeld = done.load();
  });
  while (!locked) std::this_thread::yield();
  work();
  done = true;
  holder.join();
  return doneWhileHeld;
}

}  // namespace wb::test
