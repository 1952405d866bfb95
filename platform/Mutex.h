// CMutex: a re-entrant mutex taken with an infinite wait, and CSingleLock, the scoped lock
// over it. Both also meet the standard Lockable requirements (lock, unlock, try_lock).
//
// The mutex is one word that a thread takes with a single compare-and-swap when it is free and
// lets go of with a single exchange; a thread that finds it held by another sleeps on the word
// in the kernel (a futex) and is woken by the holder's last unlock. The holder's thread and its
// depth sit beside the word: taking it again on the same thread only counts.
#pragma once

#include <pthread.h>

#include <atomic>

#include "platform/WinTypes.h"

class CMutex {
 public:
  CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Waits without limit unless a timeout in milliseconds is given; answers whether it got it.
  BOOL Lock(DWORD timeout = INFINITE) {
    const pthread_t self = pthread_self();
    if (m_owner.load(std::memory_order_relaxed) == self) {
      ++m_depth;
      return TRUE;
    }
    int free = kFree;
    if (!m_state.compare_exchange_strong(free, kHeld, std::memory_order_acquire, std::memory_order_relaxed) &&
        !LockContended(timeout))
      return FALSE;
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
    return TRUE;
  }
  // Lets go once for each time the thread took it; on a thread that does not hold it, nothing.
  BOOL Unlock() {
    if (m_owner.load(std::memory_order_relaxed) != pthread_self()) return TRUE;
    if (--m_depth > 0) return TRUE;
    m_owner.store(pthread_t{}, std::memory_order_relaxed);
    if (m_state.exchange(kFree, std::memory_order_release) == kHeldWaited) WakeOne();
    return TRUE;
  }

  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return Lock(0) != FALSE; }

  // Whether a thread other than the holder has gone to sleep waiting for it since it was taken
  // (the word says so until the holder lets go).
  bool HasSleepers() const { return m_state.load(std::memory_order_acquire) == kHeldWaited; }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kHeldWaited = 2;  // held, and a thread may sleep on the word
  // Taken by another thread: sleeps on the word until it is free (or the timeout has passed).
  bool LockContended(DWORD timeout);
  void WakeOne();

  std::atomic<int> m_state{kFree};
  // The holding thread (no thread's id when free): only the holder writes its own id here, so a
  // thread that reads its own id holds the mutex.
  std::atomic<pthread_t> m_owner{pthread_t{}};
  int m_depth = 0;  // the holder's
};

class CSingleLock {
 public:
  explicit CSingleLock(CMutex* mutex, BOOL initialLock = FALSE) : m_mutex(mutex) {
    if (initialLock) Lock();
  }
  ~CSingleLock() { Unlock(); }
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

  BOOL Lock(DWORD timeout = INFINITE) {
    if (m_locked) return TRUE;
    m_locked = m_mutex && m_mutex->Lock(timeout);
    return m_locked;
  }
  BOOL Unlock() {
    if (m_locked) m_mutex->Unlock();
    m_locked = false;
    return TRUE;
  }
  BOOL IsLocked() const { return m_locked; }

 private:
  CMutex* m_mutex;
  bool m_locked = false;
};
