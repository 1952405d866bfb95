/*
 * Picks out the control changes of one controller number and keeps their last value for pulls. The
 * same test decides what is queued and what is handled, so the two cannot drift apart.
 */
#include "components/media/midi/InstMidiCC.h"

#include "components/gui/InstDrawRedraw.h"
#include "model/Connector.h"
#include "model/values/MidiMessage.h"

CInstMidiCC::CInstMidiCC(int typeId, CInstCustom* parent, Gdiplus::PointF position, CSynth* engine)
    : CInst(typeId, parent, position, engine) {
  QueueForAfterLoad();
}

void CInstMidiCC::AfterLoad() {
  CConnectorIn* in = GetInput(1);
  // Without a link the number stays 0 until input 1 triggers.
  if (in && in->GetLinkCount() > 0) m_controller = in->GetInt(NewTriggerId());
}

bool CInstMidiCC::Accepts(const CMidiMessage& message) const {
  return message.GetKind() == MidiStatus::ControlChange && message.GetData1() == m_controller;
}

bool CInstMidiCC::QueuesMidi(const CMidiMessage& message, int) { return Accepts(message); }

void CInstMidiCC::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  if (!Accepts(message)) return;
  // The wave this message starts came from outside: views redraw at the next tick, not in it.
  wb::ScopedRedrawDeferral external;
  if (message.GetData2() != m_value) {
    m_value = message.GetData2();
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
  }
  // Comes after output 0 and has its own trigger id; a second 20 in a row fires only this output.
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

void CInstMidiCC::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  if (CConnectorIn* in = GetInput(1)) m_controller = in->GetInt(triggerId);
}
