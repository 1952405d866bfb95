// CInstMidiNote (TypeIds::MidiNote): the notes held at input 0 with last-note priority: output 0
// the current note, output 1 how many are held, output 2 the current note's frequency as a
// fraction of the Nyquist frequency. All three fire when a note starts or a held one ends.
#pragma once

#include <vector>

#include "model/Inst.h"

class CInstMidiNote : public CInst {
 public:
  using CInst::CInst;
  bool IsInputLinked(int i) override { return false; }
  bool QueuesMidi(const CMidiMessage& message, int index) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;

 private:
  float Pitch() const;
  int m_note = 0;
  std::vector<int> m_held;
};
