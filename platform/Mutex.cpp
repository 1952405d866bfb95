#include "platform/Mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace {

// The word as the kernel sees it: a lock-free atomic int is laid out as the int.
int* FutexWord(std::atomic<int>& state) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
  return reinterpret_cast<int*>(&state);
}

}  // namespace

bool CMutex::LockContended(DWORD timeout) {
  using Clock = std::chrono::steady_clock;
  const bool timed = timeout != INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timed ? timeout : 0);
  // Marked as waited for before sleeping, so that the holder's unlock wakes a sleeper.
  int state = m_state.exchange(kHeldWaited, std::memory_order_acquire);
  while (state != kFree) {
    timespec left{};
    if (timed) {
      const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
      if (rest <= 0) return false;
      left.tv_sec = static_cast<time_t>(rest / 1000000000);
      left.tv_nsec = static_cast<long>(rest % 1000000000);
    }
    // Returns at once when the word is no longer kHeldWaited; a wake or a signal may end it early.
    syscall(SYS_futex, FutexWord(m_state), FUTEX_WAIT_PRIVATE, kHeldWaited, timed ? &left : nullptr, nullptr, 0);
    state = m_state.exchange(kHeldWaited, std::memory_order_acquire);
  }
  return true;
}

void CMutex::WakeOne() { syscall(SYS_futex, FutexWord(m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }
