// CInstMidiInSelect (TypeIds::MidiInSelect): holds the MIDI-in slot given at input 0 and sends
// what its device plays from output 0, as timed events at the engine's event time. Output 1 shows
// the slot held (-1 for none); output 2 fires when the slot cannot be claimed.
#pragma once

#include "components/media/midi/InstMidiSelectBase.h"

class CInstMidiInSelect : public CInstMidiSelectBase<wb::midi::InSide> {
 public:
  CInstMidiInSelect(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr)
      : CInstMidiSelectBase(typeId, parent, position, engine, 0, 1, 2) {}
  // The device's message (the MIDI back end's thread): queued for output 0.
  void OnMidiIn(const CMidiMessage& message) override;
};
