// CInstMidiFilterBase: the router of the MIDI filters. MIDI arriving at input 0 leaves on output
// 0 when Matches says so for the value of input 1, else on output 1, with its trigger id; a timed
// MIDI event at input 0 is passed on as it is, keeping its time. MIDI at other inputs is ignored.
#pragma once

#include "model/Connector.h"
#include "model/Inst.h"
#include "model/TimedEvent.h"

class CInstMidiFilterBase : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override {
    if (inIndex != 0) return;
    if (CConnectorOut* out = GetOutput(Route(message, triggerId))) out->SendMidi(triggerId, message);
  }
  void T_Event(CTimedEventBase* event, WORD inIndex) override {
    auto* midi = inIndex == 0 && event ? dynamic_cast<CTimedEventMIDI*>(event) : nullptr;
    if (!midi) {
      CInst::T_Event(event, inIndex);
      return;
    }
    if (CConnectorOut* out = GetOutput(Route(midi->m_message, NewTriggerId()))) out->SendEvent(event);
  }

 protected:
  virtual bool Matches(const CMidiMessage& message, int setting) const = 0;

 private:
  int Route(const CMidiMessage& message, DWORD triggerId) {
    CConnectorIn* in = GetInput(1);
    return Matches(message, in ? in->GetInt(triggerId) : 0) ? 0 : 1;
  }
};
