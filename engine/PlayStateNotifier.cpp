// The per-engine play-state notifier.
#include "engine/PlayStateNotifier.h"

#include <algorithm>

#include "components/logic/InstIsPlayingBool.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/TimedEvent.h"

void CPlayStateNotifier::SetPlaying(bool playing) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (playing == m_playing.load(std::memory_order_relaxed)) return;
  m_playing.store(playing, std::memory_order_relaxed);
  m_resetDone.store(false, std::memory_order_relaxed);
  for (CInstIsPlayingBool* component : m_components) {
    component->MarkChanged();
    CSynth* engine = component->GetSynth();
    CConnectorOut* output = component->GetOutput(1);
    if (!engine || !output) continue;
    auto* event = new CTimedEventValue(component);
    event->m_time = engine->GetEventTime();
    event->m_output = output;
    event->m_index = 0;
    event->m_value = playing ? 2 : 0;
    engine->QueueTimedEvent(event);
  }
}

void CPlayStateNotifier::ResetListeners() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  for (CInstIsPlayingBool* component : m_components) component->OnSoundReset();
}

void CPlayStateNotifier::Add(CInstIsPlayingBool* component) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_components.push_back(component);
}

void CPlayStateNotifier::Remove(CInstIsPlayingBool* component) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  std::erase(m_components, component);
}
