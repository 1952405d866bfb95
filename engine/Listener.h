// The listener interfaces: one small interface per kind of engine-wide happening (the plug-in is
// about to close, the schematic has been loaded, a key was pressed, the sample rate or the audio
// devices changed, MIDI-out devices changed, a voice ended, code is about to be recompiled, a
// numbered engine event). A component mixes the interface in and joins the matching list of its
// engine with Subscribe, leaving it with Unsubscribe; the engine calls the operations.
//
// The interfaces carry only their engine (null: joining and leaving do nothing). Their
// destructors do not leave the list, since a component unsubscribes explicitly in its
// destructor; ISynthListener, which joins its lists on construction, leaves them on destruction.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

class CSynth;

class IAboutToCloseListener {
 public:
  explicit IAboutToCloseListener(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~IAboutToCloseListener() = default;
  virtual void OnAboutToClose() {}
  // While a listener answers true, the closing engine keeps the UI thread's messages flowing.
  virtual bool IsBusy() { return false; }
  void Subscribe();
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

class IAfterLoadListener {
 public:
  explicit IAfterLoadListener(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~IAfterLoadListener() = default;
  virtual void OnAfterLoad() {}
  void Subscribe();
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

class IKeyboardListener {
 public:
  explicit IKeyboardListener(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~IKeyboardListener() = default;
  // Answer true when the key was used.
  virtual bool OnKeyDown(BYTE /*character*/, UINT /*virtualKey*/, UINT /*repeatCount*/, UINT /*flags*/) { return false; }
  virtual bool OnKeyUp(BYTE /*character*/, UINT /*virtualKey*/, UINT /*repeatCount*/, UINT /*flags*/) { return false; }
  void Subscribe();
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

// Implementers read the new rate from the engine (44100 without one) and fire their outputs
// when their value changed.
class ISampleRateListener {
 public:
  explicit ISampleRateListener(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~ISampleRateListener() = default;
  virtual void OnSampleRate() {}
  void Subscribe();
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

class IAudioDeviceListener {
 public:
  explicit IAudioDeviceListener(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~IAudioDeviceListener() = default;
  // A device stream component was created, registered or unregistered.
  virtual void OnDeviceListChanged() {}
  // The engine started or stopped its device streams.
  virtual void OnDeviceChanged() {}
  void Subscribe();
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

class IMidiOutputListener {
 public:
  explicit IMidiOutputListener(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~IMidiOutputListener() = default;
  // A MIDI-out device was opened for or released by a listener.
  virtual void OnDeviceListChanged() {}
  virtual void SelectDevice(int /*deviceIndex*/) {}
  // The device of that index failed to re-open.
  virtual void DeselectDevice(int /*deviceIndex*/) {}
  void Subscribe();
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

class IVoiceOwner {
 public:
  explicit IVoiceOwner(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~IVoiceOwner() = default;
  virtual void OnVoiceEnded(DWORD voiceId) = 0;
  void Subscribe();
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

class IPreCompileListener {
 public:
  explicit IPreCompileListener(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~IPreCompileListener() = default;
  virtual void OnPreCompile() {}
  void Subscribe();
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

// Joins the engine's numbered event lists of its ids on construction (each once) and leaves
// them on destruction. Lists 0 and 1 are joined this way; 2 and 3 are the about-to-close and
// after-load lists, which their own interfaces join.
class ISynthListener {
 public:
  // Takes the ids over (the argument is left empty).
  ISynthListener(CSynth* engine, std::vector<int>& eventIds);
  ISynthListener(CSynth* engine, std::vector<int>&& eventIds);
  virtual ~ISynthListener();
  ISynthListener(const ISynthListener&) = delete;
  ISynthListener& operator=(const ISynthListener&) = delete;
  virtual void OnSynthEvent(int eventId) = 0;

  CSynth* m_listenerSynth;
  std::vector<int> m_eventIds;

 private:
  void JoinAll();
};
