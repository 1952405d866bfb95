// CInstMidiChannelFilter (TypeIds::MidiChannelFilter): routes the MIDI of input 0: messages of the channel of input 1 (1 to 16) on output 0, all others (system messages among them) on output 1. Timed events keep their
// scheduled time: the event itself is passed on.
#pragma once

#include "components/media/midi/InstMidiFilterBase.h"

class CInstMidiChannelFilter : public CInstMidiFilterBase {
 public:
  using CInstMidiFilterBase::CInstMidiFilterBase;

 protected:
  bool Matches(const CMidiMessage& message, int setting) const override;
};
