// Whether another thread could take a mutex right now: a probe for tests of what is held while
// a callback runs.
#pragma once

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

}  // namespace wb::test
