// CInstMidiAftertouch (TypeIds::MidiAftertouch): the pressure of the channel-pressure messages
// that arrive at input 0, on output 0 (fired when it changes).
#pragma once

#include "components/media/midi/InstMidiValueBase.h"

class CInstMidiAftertouch : public CInstMidiValueBase {
 public:
  CInstMidiAftertouch(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr)
      : CInstMidiValueBase(typeId, parent, position, engine, 0xD0, 0) {}

 protected:
  int ValueOf(const CMidiMessage& message) const override { return message.GetData1(); }
};
