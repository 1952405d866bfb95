// Cross-thread sync events. Worker threads (socket, serial and device threads, device-library
// callbacks) never touch connectors or components: they package what they learned as a small heap
// event and append it to one process-wide first-in first-out queue. A window-less 10 ms timer on
// the UI thread drains it and hands each event to the component that posted it
// (CInstSync::OnSyncEvent, model/InstSync.h), in the order of posting over all components.
//
// A component may go while events for it are still queued. Every event holds a reference on
// its component's owner record (CSyncOwner); the component clears the record's pointer when it is
// destroyed, and the drain drops such events without a call. The record frees itself with its
// last reference, so a worker that holds a reference of its own may post even after its
// component has gone.
//
// The drain takes the queue's lock only to unlink the head event, never across a handler call:
// a handler may post (its event is delivered in the same drain, after those already queued) and
// may wait for a worker to stop while that worker posts. The drain goes on until the queue is
// empty, so each drain delivers everything posted before it ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/MessageLoop.h"
#include "platform/WinTypes.h"

class CInstSync;
class CSyncOwner;

// One event: a type code private to the component kind that posts it, and the owner record it
// holds a reference on once posted (null before).
class SyncEventBase {
 public:
  explicit SyncEventBase(int typeCode, CSyncOwner* owner = nullptr) : m_typeCode(typeCode), m_owner(owner) {}
  SyncEventBase(const SyncEventBase&) = delete;
  SyncEventBase& operator=(const SyncEventBase&) = delete;
  // Releases the owner reference.
  virtual ~SyncEventBase();

  int GetTypeCode() const { return m_typeCode; }
  CSyncOwner* GetOwner() const { return m_owner; }
  // Takes over one reference on `owner` (the queue's posting does this).
  void SetOwner(CSyncOwner* owner) { m_owner = owner; }

 private:
  int m_typeCode;
  CSyncOwner* m_owner;
};

// An event that carries one value, copied in.
template <typename T>
class SyncEvent : public SyncEventBase {
 public:
  SyncEvent(int typeCode, T value) : SyncEventBase(typeCode), m_value(std::move(value)) {}
  const T& GetValue() const { return m_value; }
  T& GetValue() { return m_value; }

 private:
  T m_value;
};

// The record shared by a component and every event (and worker) that may still reach it.
class CSyncOwner {
 public:
  explicit CSyncOwner(CInstSync* component) : m_component(component) {}
  CSyncOwner(const CSyncOwner&) = delete;
  CSyncOwner& operator=(const CSyncOwner&) = delete;

  CSyncOwner* AddRef() {
    m_refs.fetch_add(1, std::memory_order_relaxed);
    return this;
  }
  // Frees the record with its last reference.
  void Release();
  // The component is gone (UI thread only).
  void Detach() { m_component = nullptr; }
  // Null once the component is gone; read on the UI thread only.
  CInstSync* GetComponent() const { return m_component; }
  int GetRefCount() const { return m_refs.load(std::memory_order_relaxed); }

  // Any thread: adds a reference to the event and queues it; the queue owns the event from now
  // on. Null is ignored.
  void Post(SyncEventBase* event);

 private:
  ~CSyncOwner() = default;
  CInstSync* m_component;
  std::atomic<int> m_refs{1};
};

namespace wb {

class SyncEventQueue {
 public:
  static constexpr UINT kDrainPeriodMs = 10;

  static SyncEventQueue& Instance();

  // Any thread; the queue owns the event from now on. Null is ignored.
  void Post(SyncEventBase* event);
  // The UI thread: delivers events oldest first until the queue is empty (see above).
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
