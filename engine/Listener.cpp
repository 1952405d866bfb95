// The listener interfaces join and leave their engine's lists (nothing without an engine).
#include "engine/Listener.h"

#include <utility>

#include "engine/Synth.h"

#define WB_LISTENER_JOIN_LEAVE(Interface, Add, Remove) \
  void Interface::Subscribe() {                        \
    if (m_listenerSynth) m_listenerSynth->Add(this);                   \
  }                                                    \
  void Interface::Unsubscribe() {                      \
    if (m_listenerSynth) m_listenerSynth->Remove(this);                \
  }

WB_LISTENER_JOIN_LEAVE(IAboutToCloseListener, AddAboutToCloseListener, RemoveAboutToCloseListener)
WB_LISTENER_JOIN_LEAVE(IAfterLoadListener, AddAfterLoadListener, RemoveAfterLoadListener)
WB_LISTENER_JOIN_LEAVE(IKeyboardListener, AddKeyboardListener, RemoveKeyboardListener)
WB_LISTENER_JOIN_LEAVE(ISampleRateListener, AddSampleRateListener, RemoveSampleRateListener)
WB_LISTENER_JOIN_LEAVE(IAudioDeviceListener, AddAudioDeviceListener, RemoveAudioDeviceListener)
WB_LISTENER_JOIN_LEAVE(IMidiOutputListener, AddMidiOutputListener, RemoveMidiOutputListener)
WB_LISTENER_JOIN_LEAVE(IVoiceOwner, AddVoiceOwner, RemoveVoiceOwner)
WB_LISTENER_JOIN_LEAVE(IPreCompileListener, AddPreCompileListener, RemovePreCompileListener)

#undef WB_LISTENER_JOIN_LEAVE

ISynthListener::ISynthListener(CSynth* engine, std::vector<int>& eventIds)
    : m_listenerSynth(engine), m_eventIds(std::move(eventIds)) {
  eventIds.clear();
  JoinAll();
}

ISynthListener::ISynthListener(CSynth* engine, std::vector<int>&& eventIds)
    : m_listenerSynth(engine), m_eventIds(std::move(eventIds)) {
  JoinAll();
}

void ISynthListener::JoinAll() {
  if (!m_listenerSynth) return;
  for (int id : m_eventIds) m_listenerSynth->AddSynthListener(this, id);
}

ISynthListener::~ISynthListener() {
  if (!m_listenerSynth) return;
  for (int id : m_eventIds) m_listenerSynth->RemoveSynthListener(this, id);
}
