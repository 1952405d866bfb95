// CInstMidiCC (TypeIds::MidiCC): the value of the control changes for the controller number of
// input 1 that arrive at input 0: output 0 holds it and fires when it changes, output 1 fires on
// every such message. The number is read when input 1 triggers and after loading. While its
// outputs fire, views defer their redraws (the wave started from MIDI input).
#pragma once

#include "model/Inst.h"

class CInstMidiCC : public CInst {
 public:
  CInstMidiCC(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr);
  void AfterLoad() override;
  bool QueuesMidi(const CMidiMessage& message, int index) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override { return m_value; }

 private:
  bool Accepts(const CMidiMessage& message) const;
  int m_controller = 0;
  int m_value = 0;
};
