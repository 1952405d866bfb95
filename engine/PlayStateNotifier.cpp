// The per-engine play-state notifier.
#include "engine/PlayStateNotifier.h"

#include <algorithm>

#include "engine/GlobalEngineMutex.h"
#include "engine/EnginePhases.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "model/TimedEvent.h"

void CPlayStateNotifier::SetPlaying(bool playing) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // A repeated value stops here, so it queues no second event and leaves the reset-done flag as it
  // was.
  if (playing == m_playing.load(std::memory_order_relaxed)) return;
  m_playing.store(playing, std::memory_order_relaxed);
  m_resetDone.store(false, std::memory_order_relaxed);
  for (IPlayStateListener* listener : m_components) {
    listener->MarkChanged();
    CInst* component = listener->GetComponent();
    CSynth* engine = component->GetSynth();
    CConnectorOut* output = component->GetOutput(1);
    // Such a component has been marked changed already; it only goes without the value event.
    if (!engine || !output) continue;
    auto* event = new CTimedEventValue(component);
    event->m_time = PhasesOf(*engine).GetEventTime();
    event->m_output = output;
    event->m_index = 0;
    event->m_value = playing ? 2 : 0;
    PhasesOf(*engine).QueueTimedEvent(event);
  }
}

void CPlayStateNotifier::ResetListeners() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // The loop walks the live list, so OnSoundReset must not add or remove listeners.
  for (IPlayStateListener* listener : m_components) listener->OnSoundReset();
}

void CPlayStateNotifier::Add(IPlayStateListener* component) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Duplicates are kept: a component added twice is told twice of each change.
  m_components.push_back(component);
}

void CPlayStateNotifier::Remove(IPlayStateListener* component) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  std::erase(m_components, component);
}
