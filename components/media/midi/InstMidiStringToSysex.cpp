/*
 * Parses the text when input 1 triggers and sends the message under a new trigger id, but only if
 * its kind is system-exclusive.
 */
#include "components/media/midi/InstMidiStringToSysex.h"

#include "model/Connector.h"
#include "model/values/MidiMessage.h"

void CInstMidiStringToSysex::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  CConnectorIn* in = GetInput(0);
  CMidiMessage message;
  message.FromHexText(in ? in->GetString(triggerId) : CString());
  if (message.GetKind() != MidiStatus::SysEx && message.GetKind() != MidiStatus::SysExEnd) return;
  if (CConnectorOut* out = GetOutput(0)) out->SendMidi(NewTriggerId(), message);
}
