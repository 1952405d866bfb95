// CInstMidiOutDevices (TypeIds::MidiOutDevices): the MIDI-out device slots of the engine: their
// number, their names and which of them are free to claim.
#pragma once

#include "components/media/midi/InstMidiDevicesBase.h"

class CInstMidiOutDevices : public CInstMidiDevicesBase<wb::midi::OutSide> {
 public:
  using CInstMidiDevicesBase::CInstMidiDevicesBase;
};
