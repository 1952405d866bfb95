// The timed-event queue: heaps, render pass, timer advance, GUI flush and disposal.
#include "model/TimedEventQueue.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "catalogue/TypeIdNames.h"
#include "model/Inst.h"
#include "model/TimedEvent.h"
#include "platform/Time.h"

namespace {

// std::push_heap keeps the greatest element on top; the earliest event must be on top.
bool Later(const CTimedEventBase* a, const CTimedEventBase* b) { return CTimedEventBase::ComesBefore(b, a); }

std::mutex g_posterMutex;
std::function<void(std::function<void()>)>& Poster() {
  static auto* poster = new std::function<void(std::function<void()>)>;
  return *poster;
}

}  // namespace

CTimedEventQueue::CTimedEventQueue(ITimedEventQueueOwner* owner, bool startTimer) : m_owner(owner), m_lastRenderTick(timeGetTime()) {
  if (startTimer) m_timer.Start(10, [this] { TimerTick(); });
}

CTimedEventQueue::~CTimedEventQueue() {
  Pause();
  // Synchronous: no timer callback runs after this, so nothing below races with one.
  m_timer.Stop();
  Clear();
  HandOverScriptDisposals();
}

void CTimedEventQueue::SetScriptThreadPoster(std::function<void(std::function<void()>)> poster) {
  std::lock_guard lock(g_posterMutex);
  Poster() = std::move(poster);
}

// ---------------------------------------------------------------------------------------------
// Heaps

void CTimedEventQueue::Push(Heap& heap, CTimedEventBase* event) {
  if (!event) return;
  CSingleLock lock(&m_lock, TRUE);
  heap.push_back(event);
  std::push_heap(heap.begin(), heap.end(), Later);
  if (&heap == &m_engineHeap) NoteNextEngineTime();
}

void CTimedEventQueue::NoteNextEngineTime() {
  m_nextEngineTime.store(m_engineHeap.empty() ? HUGE_VAL : m_engineHeap.front()->m_time, std::memory_order_relaxed);
}

void CTimedEventQueue::PushEngineEvent(CTimedEventBase* event) { Push(m_engineHeap, event); }
void CTimedEventQueue::PushGuiEvent(CTimedEventBase* event) { Push(m_guiHeap, event); }

template <typename Due>
CTimedEventBase* CTimedEventQueue::PopIf(Heap& heap, Due due) {
  CSingleLock lock(&m_lock, TRUE);
  if (heap.empty() || !due(heap.front())) return nullptr;
  std::pop_heap(heap.begin(), heap.end(), Later);
  CTimedEventBase* event = heap.back();
  heap.pop_back();
  if (&heap == &m_engineHeap) NoteNextEngineTime();
  return event;
}

size_t CTimedEventQueue::GetEngineEventCount() {
  CSingleLock lock(&m_lock, TRUE);
  return m_engineHeap.size();
}

size_t CTimedEventQueue::GetGuiEventCount() {
  CSingleLock lock(&m_lock, TRUE);
  return m_guiHeap.size();
}

// ---------------------------------------------------------------------------------------------
// Firing

void CTimedEventQueue::CountFired(CTimedEventBase* event, int& fired, bool& reported, bool oncePerPass) {
  if (++fired <= kPassLimit || (oncePerPass && reported)) return;
  CInst* component = event->GetComponent();
  if (!component || component->GetTypeId() != TypeIds::RubyEdit) return;
  if (auto* script = dynamic_cast<wb::IScriptValueOwner*>(component)) script->FiredTooOften();
  m_passLimitReports.fetch_add(1, std::memory_order_relaxed);
  reported = true;
}

void CTimedEventQueue::RenderPassImpl(int count, RenderFn render, void* context) {
  if (IsPaused()) return;
  count = std::max(count, 0);
  const double sampleRate = m_owner ? static_cast<double>(m_owner->GetSampleRate()) : 44100.0;
  // The sample period of the last rate seen, divided again only when the rate changes.
  if (sampleRate != m_periodRate) {
    m_periodRate = sampleRate;
    m_period = 1.0 / sampleRate;
    const double perTick = sampleRate * 0.002;  // a rate out of reason reads on every pass
    m_samplesPerTick = perTick >= 1.0 && perTick <= 1.0e6 ? static_cast<int>(perTick) : 1;
  }
  // The kernel's last tick: at most a few milliseconds behind the precise clock, so the timer may
  // take over that much sooner after the last render, within timeGetTime's own precision. Read
  // once 2 ms of audio have gone since the last read (small blocks do not each pay for it), and at
  // once after the timer has moved the clock, so that it stops doing so as soon as audio renders.
  if (m_samplesSinceTick >= m_samplesPerTick || m_timerAdvanced.load(std::memory_order_relaxed)) ReadRenderTick();
  m_samplesSinceTick += count;
  const double dt = m_period;
  const double start = GetCurrentTime();
  const double end = count * dt + start;
  double t = start;
  int i = 0;
  int fired = 0;
  bool reported = false;
  // The heap is looked at under its lock only when its earliest event falls in the block.
  while (CTimedEventBase* event =
             end >= m_nextEngineTime.load(std::memory_order_relaxed)
                 ? PopIf(m_engineHeap, [end](const CTimedEventBase* e) { return end >= e->m_time; })
                 : nullptr) {
    // The samples before the event, in one call.
    const int first = i;
    for (; i < count && event->m_time > t; ++i, t += dt) {
    }
    if (i > first) render(context, first, i - first, false);
    m_currentTime.store(event->m_time, std::memory_order_relaxed);
    event->Fire();
    CountFired(event, fired, reported, false);
    DisposeEvent(event, false);
  }
  render(context, i, count - i, true);
  EndPass(end);
}

void CTimedEventQueue::ReadRenderTick() {
  m_lastRenderTick.store(wb::CoarseMilliseconds(), std::memory_order_relaxed);
  m_timerAdvanced.store(false, std::memory_order_relaxed);
  m_samplesSinceTick = 0;
}

void CTimedEventQueue::TimerTick() {
  AdvanceByTimer(timeGetTime());
  HandOverScriptDisposals();
}

void CTimedEventQueue::AdvanceByTimer(DWORD now) {
  if (IsPaused()) return;
  const DWORD lastRender = m_lastRenderTick.load(std::memory_order_relaxed);
  // While audio is rendered, rendering drives the clock; the timer takes over after a second.
  if (m_audioDriven.load(std::memory_order_relaxed) && now - lastRender < 1000u) return;
  DWORD lastAdvance = m_lastAdvanceTick.load(std::memory_order_relaxed);
  if (lastAdvance < lastRender) lastAdvance = lastRender;
  const DWORD elapsed = now - lastAdvance;
  m_lastAdvanceTick.store(now, std::memory_order_relaxed);
  m_timerAdvanced.store(true, std::memory_order_relaxed);
  AdvanceTo(GetCurrentTime() + elapsed * 0.001);
}

void CTimedEventQueue::AdvanceTo(double target) {
  if (IsPaused()) return;
  int fired = 0;
  bool reported = false;
  while (CTimedEventBase* event = PopIf(m_engineHeap, [target](const CTimedEventBase* e) { return e->m_time <= target; })) {
    m_currentTime.store(event->m_time, std::memory_order_relaxed);
    event->Fire();
    CountFired(event, fired, reported, false);
    DisposeEvent(event, false);
  }
  m_currentTime.store(target, std::memory_order_relaxed);
}

void CTimedEventQueue::FlushDue(bool atNow) {
  if (!IsPaused()) {
    int fired = 0;
    bool reported = false;
    for (;;) {
      const double now = GetCurrentTime();
      CTimedEventBase* event =
          PopIf(m_guiHeap, [now, atNow](const CTimedEventBase* e) { return now > e->m_time || (atNow && now == e->m_time); });
      if (!event) break;
      event->Fire();
      CountFired(event, fired, reported, true);
      DisposeEvent(event, false);
    }
  }
  HandOverScriptDisposals();
  if (m_owner) m_owner->FlushRedraws();
}

// ---------------------------------------------------------------------------------------------
// Removal and disposal

void CTimedEventQueue::RemoveEventsFor(CInst* component, bool immediately, const std::vector<int>& keep) {
  CSingleLock lock(&m_lock, TRUE);
  for (Heap* heap : {&m_engineHeap, &m_guiHeap}) {
    // Keeping the heap's order: the kept events go back with their times and numbers.
    Heap kept;
    kept.reserve(heap->size());
    for (CTimedEventBase* event : *heap) {
      bool belongs = event->GetTarget() == component || (event->m_output && event->GetComponent() == component);
      if (belongs && std::find(keep.begin(), keep.end(), event->GetType()) == keep.end())
        DisposeEvent(event, immediately);
      else
        kept.push_back(event);
    }
    std::make_heap(kept.begin(), kept.end(), Later);
    heap->swap(kept);
  }
  NoteNextEngineTime();
}

void CTimedEventQueue::Pause() {
  CSingleLock lock(&m_lock, TRUE);
  m_paused.store(true, std::memory_order_relaxed);
}

void CTimedEventQueue::Clear() {
  while (CTimedEventBase* event = PopIf(m_engineHeap, [](const CTimedEventBase*) { return true; }))
    DisposeEvent(event, false);
  while (CTimedEventBase* event = PopIf(m_guiHeap, [](const CTimedEventBase*) { return true; }))
    DisposeEvent(event, false);
}

void CTimedEventQueue::DisposeEvent(CTimedEventBase* event, bool immediately) {
  if (!event) return;
  if (!event->m_scriptOwned || immediately) {
    delete event;
    return;
  }
  std::lock_guard lock(m_disposalMutex);
  m_scriptDisposals.push_back(event);
}

void CTimedEventQueue::HandOverScriptDisposals() {
  std::vector<CTimedEventBase*> events;
  {
    std::lock_guard lock(m_disposalMutex);
    events.swap(m_scriptDisposals);
  }
  if (events.empty()) return;
  auto deleteAll = [events] {
    for (CTimedEventBase* event : events) delete event;
  };
  std::function<void(std::function<void()>)> poster;
  {
    std::lock_guard lock(g_posterMutex);
    poster = Poster();
  }
  if (poster)
    poster(deleteAll);  // "Delete Event" on the Ruby thread
  else
    deleteAll();
}
