/*
 * Turns channel-pressure messages into a kept value and a trigger.
 */
#include "components/media/midi/InstMidiAftertouch.h"

#include "model/Connector.h"
#include "model/values/MidiMessage.h"

bool CInstMidiAftertouch::QueuesMidi(const CMidiMessage& message, int) { return message.GetKind() == 0xD0; }

void CInstMidiAftertouch::L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD) {
  if (message.GetKind() != 0xD0 || message.GetData1() == m_value) return;
  // Stored before the trigger goes out, so m_value is already new while output 0 fires.
  m_value = message.GetData1();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
}
