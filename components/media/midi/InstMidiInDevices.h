// CInstMidiInDevices (TypeIds::MidiInDevices): the MIDI-in device slots of the engine: their
// number, their names and which of them are free to claim.
#pragma once

#include "components/media/midi/InstMidiDevicesBase.h"

class CInstMidiInDevices : public CInstMidiDevicesBase<wb::midi::InSide> {
 public:
  using CInstMidiDevicesBase::CInstMidiDevicesBase;
};
