// CMidiSlots: the MIDI-in and MIDI-out slots of one engine, one per device (and the PC keyboard
// as MIDI-in slot 0 outside run modes 2 and 3), that MIDI components claim as their holders. It is
// the receiver of the input devices it opens: a device's message goes to the holder of its slot,
// after the All Sound Off test (controller 120 resets all sound once per arming and is delivered
// all the same). It sends to output devices from any thread and keeps a failure for the UI
// thread, and turns the PC keyboard into notes in the editing environment.
//
// The engine owns one (CSynth::Midi()); code that does not see the whole engine reaches it with
// MidiSlotsOf(engine).
#pragma once

#include <mutex>
#include <vector>

#include "engine/EngineService.h"
#include "engine/MidiDevices.h"
#include "model/values/MidiMessage.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

class CSynth;
class IMidiInputListener;
class IMidiOutputListener;

class CMidiSlots : public IMIDIInReceiver, private CEngineService {
 public:
  // Fills the slots from the device lists. The owner: its listener lists, and the sound reset of
  // All Sound Off.
  explicit CMidiSlots(CSynth& engine);

  template <class Listener>
  struct CMidiSlot {
    CString name;
    Listener* holder = nullptr;  // borrowed; null while free
    bool present = false;        // the slot has a device (or is the PC keyboard)
  };
  static constexpr int kMidiSlotCount = 101;
  template <class Listener>
  struct CMidiSlotTable {
    CMidiSlot<Listener> slots[kMidiSlotCount];
    int count = 0;  // the slots in use, from 0
  };
  static constexpr int kPcKeyCount = 25;

  // A message from input device `deviceIndex` (on the MIDI back end's thread): to the holder of
  // the device's slot (slot = device index, plus one outside run modes 2 and 3), after the All
  // Sound Off test; dropped for a device without a slot.
  void OnMidiData(DWORD deviceIndex, const CMidiMessage& message) override;
  // Claiming and releasing MIDI-in slots (UI thread). Opening a slot held by the listener itself
  // answers true without reopening; one held by another listener, not present or out of range,
  // false. Closing leaves the device open. Every change tells the MIDI-input listeners.
  bool OpenMidiInDevice(int slot, IMidiInputListener* listener);
  bool CloseMidiInDevice(int slot, IMidiInputListener* listener);
  bool ReleaseMidiInDevices(IMidiInputListener* listener);
  bool IsMidiInDeviceAvailable(int slot);
  // One name per slot, "<not available>" for a slot without a device.
  void GetMidiInDeviceNames(std::vector<CString>& names);
  bool OpenMidiOutDevice(int slot, IMidiOutputListener* listener);
  bool CloseMidiOutDevice(int slot, IMidiOutputListener* listener);
  bool ReleaseMidiOutDevices(IMidiOutputListener* listener);
  bool IsMidiOutDeviceAvailable(int slot);
  void GetMidiOutDeviceNames(std::vector<CString>& names);
  // The slots in use of each table (MIDI-in slot 0 is the PC keyboard outside run modes 2 and 3).
  int GetMidiInSlotCount() const { return m_midiIn.count; }
  int GetMidiOutSlotCount() const { return m_midiOut.count; }
  // To output device `slot`; false for a slot out of range. From any thread, the audio thread
  // included: a device failure is recorded and shown later on the UI thread.
  bool SendMidiOut(int slot, const CMidiMessage& message);
  // The UI thread shows a recorded send failure, once (the engine's UI duties call it).
  void ReportMidiSendFailure();
  // Opens the device of every held slot again (slot i is device i); a holder whose device fails
  // is told to give the slot up. The plug-in calls it last when it builds its schematic.
  void ReopenMidiDevices();
  // The PC keyboard as MIDI keyboard (MIDI-in slot 0 outside run modes 2 and 3).
  bool IsPcKeyboardMidiActive();
  // A key down or up from the schematic window: a note-on or note-off (channel 1, velocity 127)
  // for the holder of slot 0 when the key is one of the note map's and its state changes. The
  // key is known by the scan code its message carries (bits 16 to 23 of the lParam), so that the
  // notes lie on the same keys under any layout; 0 for a message without one.
  bool PcKeyboardToMidi(UINT virtualKey, bool down, UINT scanCode = 0);

 private:
  void NotifyMidiInputListeners();

  CMidiSlotTable<IMidiInputListener> m_midiIn;
  CMidiSlotTable<IMidiOutputListener> m_midiOut;
  // Held while a device's message goes to the holder of its slot and while slots change hands,
  // so that a holder that gives its slot up receives nothing afterwards.
  std::recursive_mutex m_midiSlotLock;
  BYTE m_pcKeyStates[kPcKeyCount] = {};  // 0 up, 1 down, by position in the note map
  // The text of a MIDI send failure not yet shown, and whether the last send failed.
  std::mutex m_midiFailureLock;
  CString m_midiSendFailure;
  bool m_midiSendFailed = false;
};

// The MIDI slots of an engine, for code that does not see the whole engine.
CMidiSlots& MidiSlotsOf(CSynth& engine);

// True while an engine delivers a MIDI message to components (and while preset and controller
// components send their own); redraw components consult it. Raised and lowered in pairs, from
// any thread.
bool MidiDispatchActive();
void SetMidiDispatchActive(bool active);
// Raises the dispatch flag for one delivery.
class CMidiDispatchScope {
 public:
  CMidiDispatchScope() { SetMidiDispatchActive(true); }
  ~CMidiDispatchScope() { SetMidiDispatchActive(false); }
  CMidiDispatchScope(const CMidiDispatchScope&) = delete;
  CMidiDispatchScope& operator=(const CMidiDispatchScope&) = delete;
};
// Controller 120 on any channel.
bool IsAllSoundOff(const CMidiMessage& message);
