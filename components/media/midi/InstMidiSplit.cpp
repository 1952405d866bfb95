/*
 * Takes a message apart into m_fields and fires the outputs only when all four fields are set, so
 * a receiver never reads a mix of two messages. QueuesMidi and the handler share Ignored and so
 * agree on what is dropped.
 */
#include "components/media/midi/InstMidiSplit.h"

#include "model/Connector.h"
#include "model/values/MidiMessage.h"

namespace {
bool Ignored(const CMidiMessage& m) {
  // A Meta status byte on its own is let through; only with further bytes does it count as a meta
  // message.
  return m.GetKind() == MidiStatus::SysEx || m.GetKind() == MidiStatus::SysExEnd || (m.GetStatus() == MidiStatus::Meta && m.GetLength() > 1);
}
}  // namespace

bool CInstMidiSplit::QueuesMidi(const CMidiMessage& message, int) { return !Ignored(message); }

void CInstMidiSplit::L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD) {
  if (Ignored(message)) return;
  if (message.IsEmpty()) {
    m_fields[0] = 0, m_fields[1] = 1, m_fields[2] = 0, m_fields[3] = 0;
  } else if (!message.IsChannelMessage()) {
    m_fields[0] = message.GetStatus(), m_fields[1] = 0, m_fields[2] = 0, m_fields[3] = 0;
  } else {
    m_fields[0] = message.GetKind();
    // GetChannel counts from 0, the output from 1.
    m_fields[1] = static_cast<WORD>(message.GetChannel() + 1);
    m_fields[2] = static_cast<WORD>(message.GetData1());
    m_fields[3] = static_cast<WORD>(message.GetData2());
  }
  for (int i = 0; i < 5; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(triggerId);
}

int CInstMidiSplit::R2L_GetInt(DWORD, WORD outIndex) { return outIndex < 4 ? m_fields[outIndex] : 0; }
