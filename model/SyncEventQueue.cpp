/*
 * An event runs from CSyncOwner::Post, which gives it a reference on the owner record, through the
 * locked list to Drain, which calls the component, if still there, and deletes the event. The
 * event's destructor releases the reference, so delivered, dropped and cleared events alike give
 * it back.
 */
#include "model/SyncEventQueue.h"

#include "model/InstSync.h"

SyncEventBase::~SyncEventBase() {
  if (m_owner) m_owner->Release();
}

void CSyncOwner::Release() {
  // fetch_sub returns the count before the subtraction, so 1 marks the last reference.
  if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void CSyncOwner::Post(SyncEventBase* event) {
  if (!event) return;
  // The reference must be in place before queueing, since the drain may delete the event as soon
  // as it is listed.
  event->SetOwner(AddRef());
  wb::SyncEventQueue::Instance().Post(event);
}

namespace wb {

SyncEventQueue& SyncEventQueue::Instance() {
  static SyncEventQueue queue;
  return queue;
}

// At process exit the UI loop is gone already (start-up's shut-down killed the timer), so only
// the events still queued are freed, undelivered.
SyncEventQueue::~SyncEventQueue() { Clear(); }

void SyncEventQueue::Post(SyncEventBase* event) {
  if (!event) return;
  std::lock_guard lock(m_lock);
  m_events.push_back(event);
}

void SyncEventQueue::Drain() {
  for (;;) {
    SyncEventBase* event = nullptr;
    {
      std::lock_guard lock(m_lock);
      if (m_events.empty()) return;
      event = m_events.front();
      m_events.pop_front();
    }
    CSyncOwner* owner = event->GetOwner();
    if (CInstSync* component = owner ? owner->GetComponent() : nullptr) component->OnSyncEvent(event);
    delete event;
  }
}

size_t SyncEventQueue::Pending() const {
  std::lock_guard lock(m_lock);
  return m_events.size();
}

void SyncEventQueue::Clear() {
  std::deque<SyncEventBase*> dropped;
  {
    std::lock_guard lock(m_lock);
    // Swapped out so that the event destructors run without the lock.
    dropped.swap(m_events);
  }
  for (SyncEventBase* event : dropped) delete event;
}

bool SyncEventQueue::StartTimer() {
  if (m_timerId) return true;
  CMessageLoop* loop = CMessageLoop::Current();
  if (!loop) return false;
  m_timerId = loop->SetTimer(nullptr, 0, kDrainPeriodMs, DrainSyncEvents);
  // Remembered so that StopTimer kills the timer on the loop that made it; after a failed SetTimer
  // both members stay clear and a later call tries again.
  m_timerLoop = m_timerId ? loop : nullptr;
  return m_timerId != 0;
}

void SyncEventQueue::StopTimer() {
  if (!m_timerId) return;
  if (m_timerLoop) m_timerLoop->KillTimer(nullptr, m_timerId);
  m_timerId = 0;
  m_timerLoop = nullptr;
}

void DrainSyncEvents(HWND, UINT, UINT_PTR, DWORD) { SyncEventQueue::Instance().Drain(); }

}  // namespace wb
