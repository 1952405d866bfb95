// CInstMidiPitchBend (TypeIds::MidiPitchBend): the 14-bit bend (0 to 16383, centre 8192) of the
// pitch-bend messages that arrive at input 0, on output 0 (fired when it changes). MIDI that
// arrives as timed events is handled on the UI thread.
#pragma once

#include "model/Inst.h"

class CInstMidiPitchBend : public CInst {
 public:
  using CInst::CInst;
  bool QueuesMidi(const CMidiMessage& message, int index) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_value; }
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override { return static_cast<float>(m_value); }

 private:
  int m_value = 8192;
};
