// CMutex: a re-entrant mutex taken with an infinite wait, and CSingleLock, the scoped lock
// over it. Both also meet the standard Lockable requirements (lock, unlock, try_lock).
#pragma once

#include <mutex>

#include "platform/WinTypes.h"

class CMutex {
 public:
  CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Waits without limit unless a timeout in milliseconds is given; answers whether it got it.
  BOOL Lock(DWORD timeout = INFINITE);
  BOOL Unlock();

  void lock() { m_mutex.lock(); }
  void unlock() { m_mutex.unlock(); }
  bool try_lock() { return m_mutex.try_lock(); }

 private:
  std::recursive_timed_mutex m_mutex;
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
