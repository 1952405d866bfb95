// The engine's listener lists: joining, leaving, and the notifications that walk them.
//
// Every list keeps its listeners in joining order and each listener once (the after-load list
// takes a listener twice while the engine loads). A walk calls the listeners that were listed
// when it started, front to back, and skips any that left meanwhile, so a listener may leave
// (and be freed) from inside a notification; one that joins during a walk waits for the next.
#include <algorithm>

#include "engine/Synth.h"
#include "engine/Listener.h"
#include "platform/MessageLoop.h"

namespace {

template <typename T>
void AddOnce(std::vector<T*>& list, T* listener) {
  if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

template <typename T>
void RemoveFirst(std::vector<T*>& list, T* listener) {
  auto it = std::find(list.begin(), list.end(), listener);
  if (it != list.end()) list.erase(it);
}

// Calls fn on each listener listed at the start that is still listed when its turn comes.
template <typename T, typename Fn>
void ForEachListener(const std::vector<T*>& list, Fn&& fn) {
  const std::vector<T*> snapshot(list);
  for (T* listener : snapshot)
    if (std::find(list.begin(), list.end(), listener) != list.end()) fn(listener);
}

}  // namespace

void CSynth::AddAboutToCloseListener(IAboutToCloseListener* listener) { AddOnce(m_aboutToCloseListeners, listener); }
void CSynth::RemoveAboutToCloseListener(IAboutToCloseListener* listener) {
  RemoveFirst(m_aboutToCloseListeners, listener);
}

void CSynth::AddAfterLoadListener(IAfterLoadListener* listener) {
  if (m_loading && listener)
    m_afterLoadListeners.push_back(listener);
  else
    AddOnce(m_afterLoadListeners, listener);
}
void CSynth::RemoveAfterLoadListener(IAfterLoadListener* listener) { RemoveFirst(m_afterLoadListeners, listener); }

void CSynth::AddKeyboardListener(IKeyboardListener* listener) { AddOnce(m_keyboardListeners, listener); }
void CSynth::RemoveKeyboardListener(IKeyboardListener* listener) { RemoveFirst(m_keyboardListeners, listener); }

void CSynth::AddSampleRateListener(ISampleRateListener* listener) { AddOnce(m_sampleRateListeners, listener); }
void CSynth::RemoveSampleRateListener(ISampleRateListener* listener) { RemoveFirst(m_sampleRateListeners, listener); }

void CSynth::AddAudioDeviceListener(IAudioDeviceListener* listener) { AddOnce(m_audioDeviceListeners, listener); }
void CSynth::RemoveAudioDeviceListener(IAudioDeviceListener* listener) {
  RemoveFirst(m_audioDeviceListeners, listener);
}

void CSynth::AddMidiOutputListener(IMidiOutputListener* listener) { AddOnce(m_midiOutputListeners, listener); }
void CSynth::RemoveMidiOutputListener(IMidiOutputListener* listener) { RemoveFirst(m_midiOutputListeners, listener); }

void CSynth::AddVoiceOwner(IVoiceOwner* owner) { AddOnce(m_voiceOwners, owner); }
void CSynth::RemoveVoiceOwner(IVoiceOwner* owner) { RemoveFirst(m_voiceOwners, owner); }

void CSynth::AddPreCompileListener(IPreCompileListener* listener) { AddOnce(m_preCompileListeners, listener); }
void CSynth::RemovePreCompileListener(IPreCompileListener* listener) { RemoveFirst(m_preCompileListeners, listener); }

void CSynth::AddSynthListener(ISynthListener* listener, int eventId) {
  if (eventId == 0 || eventId == 1) AddOnce(m_synthListeners[eventId], listener);
}
void CSynth::RemoveSynthListener(ISynthListener* listener, int eventId) {
  if (eventId == 0 || eventId == 1) RemoveFirst(m_synthListeners[eventId], listener);
}

// ---------------------------------------------------------------------------------------------
// Notifications

void CSynth::NotifyClosingAndWait() {
  if (m_aboutToCloseListeners.empty()) return;
  ForEachListener(m_aboutToCloseListeners, [](IAboutToCloseListener* l) { l->OnAboutToClose(); });
  for (;;) {
    bool busy = false;
    ForEachListener(m_aboutToCloseListeners, [&busy](IAboutToCloseListener* l) {
      if (!busy) busy = l->IsBusy();
    });
    if (!busy) return;
    // Keep the UI thread serving its messages (up to timers) while a listener finishes.
    if (wb::CMessageLoop* loop = wb::CMessageLoop::Current()) {
      MSG msg;
      for (int pumped = 0; pumped < 10 && loop->PeekMessage(msg, nullptr, 0, WM_TIMER, PM_NOREMOVE); ++pumped)
        loop->PumpMessage();
    }
  }
}

void CSynth::NotifyOpened() {
  ForEachListener(m_afterLoadListeners, [](IAfterLoadListener* l) { l->OnAfterLoad(); });
}

namespace {
// The character of a virtual key. LATER(x11): the keyboard state (shift, layout) of the
// window layer; until then letters are lower case and only keys with one plain character count.
BYTE KeyCharacter(UINT virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<BYTE>(virtualKey - 'A' + 'a');
  if ((virtualKey >= '0' && virtualKey <= '9') || virtualKey == ' ') return static_cast<BYTE>(virtualKey);
  if (virtualKey == 0x0D) return '\r';  // return
  if (virtualKey == 0x09) return '\t';  // tab
  if (virtualKey == 0x08) return 0x08;  // backspace
  if (virtualKey == 0x1B) return 0x1B;  // escape
  return 0;
}
}  // namespace

bool CSynth::OnKeyDown(UINT virtualKey, UINT repeatCount, UINT flags) {
  const BYTE character = KeyCharacter(virtualKey);
  bool used = false;
  ForEachListener(m_keyboardListeners, [&](IKeyboardListener* l) {
    used = l->OnKeyDown(character, virtualKey, repeatCount, flags & 0x7FFF) || used;
  });
  return used;
}

bool CSynth::OnKeyUp(UINT virtualKey, UINT repeatCount, UINT flags) {
  const BYTE character = KeyCharacter(virtualKey);
  bool used = false;
  ForEachListener(m_keyboardListeners, [&](IKeyboardListener* l) {
    used = l->OnKeyUp(character, virtualKey, repeatCount, flags & 0x7FFF) || used;
  });
  return used;
}

void CSynth::SetSampleRate(float sampleRate) {
  // LATER(engine): the sequencer's rate and the running outputs' rebuild.
  m_sampleRate = sampleRate;
  ForEachListener(m_sampleRateListeners, [](ISampleRateListener* l) { l->OnSampleRate(); });
}

void CSynth::NotifyAudioDevicesChanged() {
  ForEachListener(m_audioDeviceListeners, [](IAudioDeviceListener* l) { l->OnDeviceListChanged(); });
}

void CSynth::NotifyAudioDeviceStateChanged() {
  ForEachListener(m_audioDeviceListeners, [](IAudioDeviceListener* l) { l->OnDeviceChanged(); });
}

void CSynth::NotifyMidiOutputListeners() {
  ForEachListener(m_midiOutputListeners, [](IMidiOutputListener* l) { l->OnDeviceListChanged(); });
}

void CSynth::NotifyVoiceEnded(DWORD voiceId) {
  ForEachListener(m_voiceOwners, [voiceId](IVoiceOwner* o) { o->OnVoiceEnded(voiceId); });
}

void CSynth::NotifySynthListeners(int eventId) {
  if (eventId == 0 || eventId == 1)
    ForEachListener(m_synthListeners[eventId], [eventId](ISynthListener* l) { l->OnSynthEvent(eventId); });
}

void CSynth::RecompileAll() {
  ForEachListener(m_preCompileListeners, [](IPreCompileListener* l) { l->OnPreCompile(); });
  // LATER(engine): CSynth::RebuildAudio.
}
