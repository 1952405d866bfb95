// The engine object: construction of an empty schematic (its root module), the after-load pass,
// the redraw queues, and the order of destruction in which components skip unregistering.
#include "engine/Synth.h"

#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/TimedEventQueue.h"

CSynth::CSynth() {
  m_afterLoadQueue.reserve(1024);
  // Joining rarely reallocates.
  for (auto& list : m_synthListeners) list.Reserve(128);
  std::apply([](auto&... list) { (list.Reserve(1024), ...); }, m_listenerLists);
  m_eventQueue = new CTimedEventQueue(this);
  m_rootModule = new CInstCustom(0, nullptr, Gdiplus::PointF(10.0f, 10.0f), this);
  m_currentModule = m_rootModule;
}

// No event fires once destruction starts; components deleted with the schematic see the closing
// flag and skip unregistering; the queue goes last.
CSynth::~CSynth() {
  m_eventQueue->Pause();
  m_closing = true;
  delete m_rootModule;
  m_rootModule = nullptr;
  m_currentModule = nullptr;
  delete m_eventQueue;
  m_eventQueue = nullptr;
}

double CSynth::GetEventTime() const { return m_eventQueue->GetCurrentTime(); }

void CSynth::QueueTimedEvent(CTimedEventBase* event) { m_eventQueue->PushEngineEvent(event); }

void CSynth::QueueUiEvent(CTimedEventBase* event) { m_eventQueue->PushGuiEvent(event); }

void CSynth::RunQueuedAfterLoad() {
  // AfterLoad may queue further components (a module read from a resource); take the list first.
  std::vector<CInst*> queued;
  queued.swap(m_afterLoadQueue);
  for (CInst* component : queued) component->AfterLoad();
}

void CSynth::QueueRedraw(CInst* component, const Gdiplus::RectF& rect, bool flag) {
  if (m_loading || m_redrawSuspendCount != 0 || !m_schematicWnd) return;
  if (component && component->IsRemoved(false)) return;
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  constexpr float kEpsilon = 1.0f / 8388608.0f;  // 2^-23
  if (rect.Width <= kEpsilon || rect.Height <= kEpsilon) {
    m_wholeRedraws.insert(component);
    m_partialRedraws.erase(component);
  } else if (!m_wholeRedraws.count(component)) {
    m_partialRedraws[component].push_back(rect);  // LATER(drawing): merge the rectangles
  }
}

void CSynth::ForgetComponent(const std::vector<CInst*>& components) {
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  for (CInst* component : components) {
    m_wholeRedraws.erase(component);
    m_partialRedraws.erase(component);
  }
}

bool CSynth::HasPendingRedraw(CInst* component) {
  CSingleLock lock(&m_redrawQueueLock, TRUE);
  return m_wholeRedraws.count(component) || m_partialRedraws.count(component);
}
