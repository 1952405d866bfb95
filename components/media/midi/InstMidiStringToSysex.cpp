#include "components/media/midi/InstMidiStringToSysex.h"

#include "model/Connector.h"
#include "model/values/MidiMessage.h"

void CInstMidiStringToSysex::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  CConnectorIn* in = GetInput(0);
  CMidiMessage message;
  message.FromHexText(in ? in->GetString(triggerId) : CString());
  if (message.GetKind() != 0xF0 && message.GetKind() != 0xF7) return;
  if (CConnectorOut* out = GetOutput(0)) out->SendMidi(NewTriggerId(), message);
}
