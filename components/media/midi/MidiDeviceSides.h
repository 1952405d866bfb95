// The two sides of the engine's MIDI device slots, as the device components use them: the
// MIDI-in table with its listener interface and the MIDI-out table with its own. The device list
// and device selector components are written once over a side.
#pragma once

#include <mutex>
#include <vector>

#include "engine/Listener.h"
#include "engine/MidiSlots.h"
#include "platform/CString.h"

namespace wb::midi {

struct InSide {
  using Listener = IMidiInputListener;
  static int Count(CSynth* s) { return s ? MidiSlotsOf(*s).GetMidiInSlotCount() : 0; }
  static bool Available(CSynth* s, int slot) { return s && MidiSlotsOf(*s).IsMidiInDeviceAvailable(slot); }
  static void Names(CSynth* s, std::vector<CString>& names) { MidiSlotsOf(*s).GetMidiInDeviceNames(names); }
  static bool Open(CSynth* s, int slot, Listener* l) { return s && MidiSlotsOf(*s).OpenMidiInDevice(slot, l); }
  static bool Close(CSynth* s, int slot, Listener* l) { return s && MidiSlotsOf(*s).CloseMidiInDevice(slot, l); }
  static void Release(CSynth* s, Listener* l) {
    if (s) MidiSlotsOf(*s).ReleaseMidiInDevices(l);
  }
};

struct OutSide {
  using Listener = IMidiOutputListener;
  static int Count(CSynth* s) { return s ? MidiSlotsOf(*s).GetMidiOutSlotCount() : 0; }
  static bool Available(CSynth* s, int slot) { return s && MidiSlotsOf(*s).IsMidiOutDeviceAvailable(slot); }
  static void Names(CSynth* s, std::vector<CString>& names) { MidiSlotsOf(*s).GetMidiOutDeviceNames(names); }
  static bool Open(CSynth* s, int slot, Listener* l) { return s && MidiSlotsOf(*s).OpenMidiOutDevice(slot, l); }
  static bool Close(CSynth* s, int slot, Listener* l) { return s && MidiSlotsOf(*s).CloseMidiOutDevice(slot, l); }
  static void Release(CSynth* s, Listener* l) {
    if (s) MidiSlotsOf(*s).ReleaseMidiOutDevices(l);
  }
};

// The process-wide device names of a side: one per slot, "<not available>" for a slot without
// a device. Filled by the first list component that finds the list empty, or whose engine has
// another number of slots than the list (a device plugged in since).
template <class Side>
std::vector<CString>& DeviceNames() {
  static std::vector<CString> names;
  return names;
}

template <class Side>
void FillDeviceNames(CSynth* synth) {
  std::vector<CString>& names = DeviceNames<Side>();
  if (synth && (names.empty() || static_cast<int>(names.size()) != Side::Count(synth))) Side::Names(synth, names);
}

}  // namespace wb::midi
