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

// A side: its listener interface and the slot table's operations for it.
template <class L, int (CMidiSlots::*SlotCount)() const, bool (CMidiSlots::*IsAvailable)(int),
          void (CMidiSlots::*DeviceNames)(std::vector<CString>&), bool (CMidiSlots::*OpenDevice)(int, L*),
          bool (CMidiSlots::*CloseDevice)(int, L*), bool (CMidiSlots::*ReleaseDevices)(L*)>
struct SlotSide {
  using Listener = L;
  static int Count(CSynth* s) { return s ? (MidiSlotsOf(*s).*SlotCount)() : 0; }
  static bool Available(CSynth* s, int slot) { return s && (MidiSlotsOf(*s).*IsAvailable)(slot); }
  static void Names(CSynth* s, std::vector<CString>& names) { (MidiSlotsOf(*s).*DeviceNames)(names); }
  static bool Open(CSynth* s, int slot, Listener* l) { return s && (MidiSlotsOf(*s).*OpenDevice)(slot, l); }
  static bool Close(CSynth* s, int slot, Listener* l) { return s && (MidiSlotsOf(*s).*CloseDevice)(slot, l); }
  static void Release(CSynth* s, Listener* l) {
    if (s) (MidiSlotsOf(*s).*ReleaseDevices)(l);
  }
};

using InSide =
    SlotSide<IMidiInputListener, &CMidiSlots::GetMidiInSlotCount, &CMidiSlots::IsMidiInDeviceAvailable,
             &CMidiSlots::GetMidiInDeviceNames, &CMidiSlots::OpenMidiInDevice, &CMidiSlots::CloseMidiInDevice,
             &CMidiSlots::ReleaseMidiInDevices>;
using OutSide =
    SlotSide<IMidiOutputListener, &CMidiSlots::GetMidiOutSlotCount, &CMidiSlots::IsMidiOutDeviceAvailable,
             &CMidiSlots::GetMidiOutDeviceNames, &CMidiSlots::OpenMidiOutDevice, &CMidiSlots::CloseMidiOutDevice,
             &CMidiSlots::ReleaseMidiOutDevices>;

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
