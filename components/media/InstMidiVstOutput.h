// CInstMidiVstOutput: the sink of the MIDI that goes to the plug-in host. The engine makes one in
// the root module when it links a MIDI output of the top module (CHostLink::LinkHostMidiOutput);
// every message arriving at input 0 goes to the host through the engine. It stores nothing.
#pragma once

#include "model/Inst.h"

class CInstMidiVstOutput : public CInst {
 public:
  CInstMidiVstOutput(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine = nullptr)
      : CInst(typeId, parent, position, engine) {}
  ~CInstMidiVstOutput() override;
  // To CHostLink::SendMidiToHost; dropped without an engine.
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD index) override;
};
