/*
 * Stores the bend of each pitch-bend message and fires output 0 only when it changed.
 */
#include "components/media/midi/InstMidiPitchBend.h"

#include "model/Connector.h"
#include "model/values/MidiMessage.h"

bool CInstMidiPitchBend::QueuesMidi(const CMidiMessage& message, int) { return message.GetKind() == 0xE0; }

void CInstMidiPitchBend::L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD) {
  if (message.GetKind() != 0xE0) return;
  // Data 2 holds the upper seven bits: 64 and 0 give 64 * 128 + 0 = 8192.
  const int value = message.GetData2() * 128 + message.GetData1();
  if (value == m_value) return;
  m_value = value;
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}
