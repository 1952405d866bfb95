// CInstMidiValueBase: a value taken from the channel messages of one kind that arrive at input
// 0, on output 0, fired (with the message's trigger id) when it changes. MIDI that arrives as
// timed events is handled on the UI thread.
#pragma once

#include "model/Connector.h"
#include "model/Inst.h"
#include "model/values/MidiMessage.h"

class CInstMidiValueBase : public CInst {
 public:
  CInstMidiValueBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine, BYTE kind, int start)
      : CInst(typeId, parent, position, engine), m_kind(kind), m_value(start) {}
  bool QueuesMidi(const CMidiMessage& message, int) override { return message.GetKind() == m_kind; }
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD) override {
    if (message.GetKind() != m_kind || ValueOf(message) == m_value) return;
    m_value = ValueOf(message);
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
  }
  int R2L_GetInt(DWORD, WORD) override { return m_value; }
  float R2L_GetFloat(DWORD, WORD) override { return static_cast<float>(m_value); }

 protected:
  virtual int ValueOf(const CMidiMessage& message) const = 0;
  void SetValue(int value) { m_value = value; }

 private:
  const BYTE m_kind;
  int m_value;
};
