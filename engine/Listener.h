// The listener interfaces: one small interface per kind of engine-wide happening (the plug-in is
// about to close, the schematic has been loaded, a key was pressed, the sample rate or the audio
// devices changed, MIDI-in slots changed, MIDI-out devices changed, a voice ended, code is about
// to be recompiled, a numbered engine event, an edit was applied). A component mixes the
// interface in and joins the matching list of its
// engine with Subscribe, leaving it with Unsubscribe; the engine calls the operations.
//
// What the interfaces share is written once, in CEngineListener<I>: the engine (null: joining
// and leaving do nothing), Subscribe and Unsubscribe on the engine's list of I
// (CSynth::Listeners<I>), and a destructor that leaves that list, so that no list ever holds a
// destroyed listener (components still unsubscribe explicitly when they unregister).
// ISynthListener, which joins the lists of its event ids on construction, leaves them on
// destruction.
#pragma once

#include <vector>

#include "platform/WinTypes.h"

class CMidiMessage;
class CSynth;

template <class I>
class CEngineListener {
 public:
  explicit CEngineListener(CSynth* engine) : m_listenerSynth(engine) {}
  virtual ~CEngineListener();
  CEngineListener(const CEngineListener&) = delete;
  CEngineListener& operator=(const CEngineListener&) = delete;
  // Joins the engine's list of I once (the after-load list: again while the engine loads).
  void Subscribe();
  // Leaves the first entry.
  void Unsubscribe();

  CSynth* m_listenerSynth;
};

class IAboutToCloseListener : public CEngineListener<IAboutToCloseListener> {
 public:
  using CEngineListener::CEngineListener;
  virtual void OnAboutToClose() {}
  // While a listener answers true, the closing engine keeps the UI thread's messages flowing.
  virtual bool IsBusy() { return false; }
};

class IAfterLoadListener : public CEngineListener<IAfterLoadListener> {
 public:
  using CEngineListener::CEngineListener;
  virtual void OnAfterLoad() {}
};

class IKeyboardListener : public CEngineListener<IKeyboardListener> {
 public:
  using CEngineListener::CEngineListener;
  // Answer true when the key was used.
  virtual bool OnKeyDown(BYTE /*character*/, UINT /*virtualKey*/, UINT /*repeatCount*/, UINT /*flags*/) { return false; }
  virtual bool OnKeyUp(BYTE /*character*/, UINT /*virtualKey*/, UINT /*repeatCount*/, UINT /*flags*/) { return false; }
};

// Implementers read the new rate from the engine (44100 without one) and fire their outputs
// when their value changed.
class ISampleRateListener : public CEngineListener<ISampleRateListener> {
 public:
  using CEngineListener::CEngineListener;
  virtual void OnSampleRate() {}
};

class IAudioDeviceListener : public CEngineListener<IAudioDeviceListener> {
 public:
  using CEngineListener::CEngineListener;
  // A device stream component was created, registered or unregistered.
  virtual void OnDeviceListChanged() {}
  // The engine started or stopped its device streams.
  virtual void OnDeviceChanged() {}
};

// The components that use MIDI input devices: they join their engine's list, claim device slots
// through CSynth::OpenMidiInDevice and receive what the devices of their slots send.
class IMidiInputListener : public CEngineListener<IMidiInputListener> {
 public:
  using CEngineListener::CEngineListener;
  // A message from a slot this listener holds, on the MIDI back end's thread: implementers queue
  // it as a timed event rather than touch the schematic there.
  virtual void OnMidiIn(const CMidiMessage& /*message*/) {}
  // The holders of the engine's MIDI-in slots changed (a slot was claimed or released).
  virtual void OnDeviceListChanged() {}
  // Claim that slot (implemented with CSynth::OpenMidiInDevice).
  virtual void SelectDevice(int /*slot*/) {}
  // The device of a slot this listener holds failed to reopen: give the slot up.
  virtual void DeselectDevice(int /*slot*/) {}
};

class IMidiOutputListener : public CEngineListener<IMidiOutputListener> {
 public:
  using CEngineListener::CEngineListener;
  // A MIDI-out device was opened for or released by a listener.
  virtual void OnDeviceListChanged() {}
  virtual void SelectDevice(int /*deviceIndex*/) {}
  // The device of that index failed to re-open.
  virtual void DeselectDevice(int /*deviceIndex*/) {}
};

class IVoiceOwner : public CEngineListener<IVoiceOwner> {
 public:
  using CEngineListener::CEngineListener;
  virtual void OnVoiceEnded(DWORD voiceId) = 0;
};

class IPreCompileListener : public CEngineListener<IPreCompileListener> {
 public:
  using CEngineListener::CEngineListener;
  virtual void OnPreCompile() {}
};

// The after-change list: told after every edit the engine applies and whenever a component
// switches the routing of a Voices connection, so that the poly engines reroute their voices.
class IVoiceProcessor : public CEngineListener<IVoiceProcessor> {
 public:
  using CEngineListener::CEngineListener;
  virtual void OnVoicesRerouted() = 0;
};

// Joins the engine's numbered event lists of its ids on construction (each once) and leaves
// them on destruction. Lists 0 and 1 are joined this way; 2 and 3 are the about-to-close and
// after-load lists, which their own interfaces join.
class ISynthListener {
 public:
  ISynthListener(CSynth* engine, std::vector<int> eventIds);
  virtual ~ISynthListener();
  ISynthListener(const ISynthListener&) = delete;
  ISynthListener& operator=(const ISynthListener&) = delete;
  virtual void OnSynthEvent(int eventId) = 0;

  CSynth* m_listenerSynth;
  std::vector<int> m_eventIds;
};
