// The engine's listener lists: joining, leaving, and the notifications that walk them.
//
// Every list keeps its listeners in joining order and each listener once (the after-load list
// takes a listener twice while the engine loads). A walk calls the listeners that were listed
// when it started, front to back, and skips any that left meanwhile, so a listener may leave
// (and be freed) from inside a notification; one that joins during a walk waits for the next
// (CListenerList).
#include <chrono>
#include <thread>

#include "engine/Synth.h"
#include "engine/Listener.h"
#include "platform/KeyboardLayout.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"

CListenerList<ISynthListener>* CSynth::SynthEventListeners(int eventId) {
  return eventId == 0 || eventId == 1 ? &m_synthListeners[eventId] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Notifications

void CSynth::NotifyClosingAndWait(DWORD withoutLoopLimitMs) {
  CListenerList<IAboutToCloseListener>& listeners = Listeners<IAboutToCloseListener>();
  if (listeners.Empty()) return;
  listeners.ForEach([](IAboutToCloseListener* l) { l->OnAboutToClose(); });
  wb::CMessageLoop* loop = wb::CMessageLoop::Current();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    bool busy = false;
    listeners.ForEach([&busy](IAboutToCloseListener* l) {
      if (!busy) busy = l->IsBusy();
    });
    if (!busy) return;
    // Keep the UI thread serving its messages (up to timers) while a listener finishes.
    int pumped = 0;
    if (loop) {
      MSG msg;
      for (; pumped < 10 && loop->PeekMessage(msg, nullptr, 0, WM_TIMER, PM_NOREMOVE); ++pumped) loop->PumpMessage();
    } else if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(withoutLoopLimitMs)) {
      return;
    }
    if (pumped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void CSynth::NotifyOpened() {
  Listeners<IAfterLoadListener>().ForEach([](IAfterLoadListener* l) { l->OnAfterLoad(); });
}

namespace {
// The character a key types with the keyboard state of the window layer (the US layout, Shift and
// Ctrl as the window messages left them; Alt types nothing); 0 for none.
BYTE KeyCharacter(UINT virtualKey) {
  if (virtualKey == 0x0D) return '\r';  // return
  if (virtualKey == 0x09) return '\t';  // tab
  if (virtualKey == 0x08) return 0x08;  // backspace
  if (virtualKey == 0x1B) return 0x1B;  // escape
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if ((GetKeyState(VK_MENU) & 0x8000) != 0) return 0;
  if (control) return virtualKey >= 'A' && virtualKey <= 'Z' ? static_cast<BYTE>(virtualKey - 'A' + 1) : 0;
  const char plain = wb::CharOfVirtualKey(virtualKey);
  if (!plain || !shift) return static_cast<BYTE>(plain);
  if (plain >= 'a' && plain <= 'z') return static_cast<BYTE>(plain - 'a' + 'A');
  // The other character of the key: the printable one that the same key types.
  for (int c = 0x21; c < 0x7F; ++c)
    if (c != plain && wb::VirtualKeyOfChar(static_cast<char>(c)) == virtualKey) return static_cast<BYTE>(c);
  return static_cast<BYTE>(plain);
}

using SynthListenersKeyHandler = bool (IKeyboardListener::*)(BYTE, UINT, UINT, UINT);

// Offers a key to every keyboard listener through `handler` (OnKeyDown or OnKeyUp): whether one
// of them used it.
bool SynthListenersOfferKey(CListenerList<IKeyboardListener>& listeners, SynthListenersKeyHandler handler,
                            UINT virtualKey, UINT repeatCount, UINT flags) {
  const BYTE character = KeyCharacter(virtualKey);
  bool used = false;
  listeners.ForEach([&](IKeyboardListener* l) {
    used = (l->*handler)(character, virtualKey, repeatCount, flags & 0x7FFF) || used;
  });
  return used;
}
}  // namespace

bool CSynth::OnKeyDown(UINT virtualKey, UINT repeatCount, UINT flags) {
  return SynthListenersOfferKey(Listeners<IKeyboardListener>(), &IKeyboardListener::OnKeyDown, virtualKey,
                                repeatCount, flags);
}

bool CSynth::OnKeyUp(UINT virtualKey, UINT repeatCount, UINT flags) {
  return SynthListenersOfferKey(Listeners<IKeyboardListener>(), &IKeyboardListener::OnKeyUp, virtualKey,
                                repeatCount, flags);
}

void CSynth::NotifyAudioDevicesChanged() {
  Listeners<IAudioDeviceListener>().ForEach([](IAudioDeviceListener* l) { l->OnDeviceListChanged(); });
}

void CSynth::NotifyAudioDeviceStateChanged() {
  Listeners<IAudioDeviceListener>().ForEach([](IAudioDeviceListener* l) { l->OnDeviceChanged(); });
}

void CSynth::NotifyMidiOutputListeners() {
  Listeners<IMidiOutputListener>().ForEach([](IMidiOutputListener* l) { l->OnDeviceListChanged(); });
}

void CSynth::NotifyVoiceEnded(DWORD voiceId) {
  Listeners<IVoiceOwner>().ForEach([voiceId](IVoiceOwner* o) { o->OnVoiceEnded(voiceId); });
}

void CSynth::NotifyAfterChangeListeners() {
  Listeners<IVoiceProcessor>().ForEach([](IVoiceProcessor* p) { p->OnVoicesRerouted(); });
}

void CSynth::NotifySynthListeners(int eventId) {
  if (eventId == 0 || eventId == 1)
    m_synthListeners[eventId].ForEach([eventId](ISynthListener* l) { l->OnSynthEvent(eventId); });
}

