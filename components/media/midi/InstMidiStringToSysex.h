// CInstMidiStringToSysex (TypeIds::MidiStringToSysex): on a trigger at input 1, the hexadecimal
// text of input 0 as a system-exclusive message on output 0 (0xF0 put in front of a text that
// does not start with a status, 0xF7 appended when missing). Texts that give no system-exclusive
// message send nothing.
#pragma once

#include "model/Inst.h"

class CInstMidiStringToSysex : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
