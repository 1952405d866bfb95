// CInstMidiNoteFilter (TypeIds::MidiNoteFilter): routes the MIDI of input 0: note-offs, note-ons and key pressures of the note of input 1 on output 0, all other messages on output 1. Timed events keep their
// scheduled time: the event itself is passed on.
#pragma once

#include "components/media/midi/InstMidiFilterBase.h"

class CInstMidiNoteFilter : public CInstMidiFilterBase {
 public:
  using CInstMidiFilterBase::CInstMidiFilterBase;

 protected:
  bool Matches(const CMidiMessage& message, int setting) const override;
};
