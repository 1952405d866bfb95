// CInstMidiEvent (TypeIds::MidiEvent): on a trigger at input 4, builds a message from status
// (input 0; below 0xF0 its channel nibble comes from the channel of input 1), data 1 and data 2
// (inputs 2 and 3) and sends it on output 0. A status below 0x80 makes an empty message.
#pragma once

#include "model/Inst.h"

class CInstMidiEvent : public CInst {
 public:
  using CInst::CInst;
  bool IsInputLinked(int i) override { return false; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
