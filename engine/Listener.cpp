// The listener interfaces join and leave their engine's lists (nothing without an engine).
#include "engine/Listener.h"

#include <utility>

#include "engine/Synth.h"

template <class I>
CEngineListener<I>::~CEngineListener() {
  // Only this base is left of the listener: its list entries are found by address.
  if (!m_listenerSynth) return;
  CListenerList<I>& list = m_listenerSynth->Listeners<I>();
  while (list.Contains(this)) list.Remove(this);
}

template <class I>
void CEngineListener<I>::Subscribe() {
  if (m_listenerSynth) m_listenerSynth->Listeners<I>().Add(static_cast<I*>(this));
}

// The after-load list takes a listener again while the engine loads.
template <>
void CEngineListener<IAfterLoadListener>::Subscribe() {
  if (m_listenerSynth)
    m_listenerSynth->Listeners<IAfterLoadListener>().Add(static_cast<IAfterLoadListener*>(this),
                                                         /*repeat=*/m_listenerSynth->Phases().IsLoading());
}

template <class I>
void CEngineListener<I>::Unsubscribe() {
  if (m_listenerSynth) m_listenerSynth->Listeners<I>().Remove(this);
}

template class CEngineListener<IAboutToCloseListener>;
template class CEngineListener<IAfterLoadListener>;
template class CEngineListener<IKeyboardListener>;
template class CEngineListener<ISampleRateListener>;
template class CEngineListener<IAudioDeviceListener>;
template class CEngineListener<IMidiInputListener>;
template class CEngineListener<IMidiOutputListener>;
template class CEngineListener<IVoiceProcessor>;
template class CEngineListener<IVoiceOwner>;
template class CEngineListener<IPreCompileListener>;

ISynthListener::ISynthListener(CSynth* engine, std::vector<int> eventIds)
    : m_listenerSynth(engine), m_eventIds(std::move(eventIds)) {
  if (!m_listenerSynth) return;
  for (int id : m_eventIds)
    if (CListenerList<ISynthListener>* list = m_listenerSynth->SynthEventListeners(id)) list->Add(this);
}

ISynthListener::~ISynthListener() {
  if (!m_listenerSynth) return;
  for (int id : m_eventIds)
    if (CListenerList<ISynthListener>* list = m_listenerSynth->SynthEventListeners(id)) list->Remove(this);
}
