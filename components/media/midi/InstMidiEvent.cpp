/*
 * Builds one message from inputs 0 to 3 and sends it when input 4 triggers.
 */
#include "components/media/midi/InstMidiEvent.h"

#include "components/media/midi/MidiChannels.h"
#include "model/Connector.h"
#include "model/values/MidiMessage.h"

void CInstMidiEvent::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 4) return;
  int values[4] = {};
  for (int i = 0; i < 4; ++i)
    if (CConnectorIn* in = GetInput(i)) values[i] = in->GetInt(NewTriggerId());
  BYTE status = static_cast<BYTE>(values[0]);
  // Below 0xF0 the channel replaces the low nibble, so 0x93 counts as 0x90; higher statuses stay
  // whole.
  if (status < 0xF0) status = static_cast<BYTE>((status & 0xF0) | wb::midi::ChannelNibble(values[1]));
  const CMidiMessage message(status, static_cast<BYTE>(values[2]), static_cast<BYTE>(values[3]));
  if (CConnectorOut* out = GetOutput(0)) out->SendMidi(triggerId, message);
}
