// Cross-thread sync events: a worker thread posts an event for a component, and the UI thread
// hands it over from its 10 ms drain, in the order of posting. The queue is process-wide; its
// lock guards only the list, never a delivery, so an event may post further events.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/MessageLoop.h"
#include "platform/WinTypes.h"

// One event; Deliver runs on the UI thread, after which the queue deletes the event.
class SyncEventBase {
 public:
  virtual ~SyncEventBase() = default;
  virtual void Deliver() = 0;
};

namespace wb {

class SyncEventQueue {
 public:
  static constexpr UINT kDrainPeriodMs = 10;

  static SyncEventQueue& Instance();

  // Any thread; the queue owns the event from now on. Null is ignored.
  void Post(SyncEventBase* event);
  // Delivers every event queued when it starts, oldest first (the UI thread).
  void Drain();
  size_t Pending() const;
  // Frees queued events without delivering them.
  void Clear();

  // The 10 ms window-less timer whose procedure is DrainSyncEvents, on the calling thread's
  // loop (the UI thread). Starting twice keeps one timer.
  bool StartTimer();
  void StopTimer();
  bool HasTimer() const { return m_timerId != 0; }

 private:
  SyncEventQueue() = default;
  ~SyncEventQueue();

  mutable std::mutex m_lock;
  std::deque<SyncEventBase*> m_events;
  UINT_PTR m_timerId = 0;
  CMessageLoop* m_timerLoop = nullptr;
};

// The timer procedure of the drain.
void DrainSyncEvents(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

}  // namespace wb
