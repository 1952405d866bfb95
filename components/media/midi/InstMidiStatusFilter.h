// CInstMidiStatusFilter (TypeIds::MidiStatusFilter): routes the MIDI of input 0: messages of the kind of input 1 (a status byte; below 0xF0 its channel nibble is ignored) on output 0, all others on output 1. Timed events keep their
// scheduled time: the event itself is passed on.
#pragma once

#include "components/media/midi/InstMidiFilterBase.h"

class CInstMidiStatusFilter : public CInstMidiFilterBase {
 public:
  using CInstMidiFilterBase::CInstMidiFilterBase;

 protected:
  bool Matches(const CMidiMessage& message, int setting) const override;
};
