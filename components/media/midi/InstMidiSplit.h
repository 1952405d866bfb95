// CInstMidiSplit (TypeIds::MidiSplit): a message of input 0 taken apart: status (the kind of a
// channel message, the whole byte of a system one), channel (1 to 16; 0 for system messages),
// data 1 and data 2 on outputs 0 to 3, then a trigger on output 4. System-exclusive and meta
// messages are ignored.
#pragma once

#include "model/Inst.h"

class CInstMidiSplit : public CInst {
 public:
  using CInst::CInst;
  bool QueuesMidi(const CMidiMessage& message, int index) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override {
    return static_cast<float>(R2L_GetInt(triggerId, outIndex));
  }

 private:
  WORD m_fields[4] = {};  // status, channel, data 1, data 2
};
