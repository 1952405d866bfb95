// CInstMidiPitchBend (TypeIds::MidiPitchBend): the 14-bit bend (0 to 16383, centre 8192) of the
// pitch-bend messages that arrive at input 0, on output 0 (fired when it changes).
#pragma once

#include "components/media/midi/InstMidiValueBase.h"

class CInstMidiPitchBend : public CInstMidiValueBase {
 public:
  CInstMidiPitchBend(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr)
      : CInstMidiValueBase(typeId, parent, position, engine, 0xE0, 8192) {}

 protected:
  int ValueOf(const CMidiMessage& message) const override { return message.GetData2() * 128 + message.GetData1(); }
};
