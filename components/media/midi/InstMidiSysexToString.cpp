/*
 * Stores each system-exclusive message as text under m_lock, since writer and reader may run on
 * different threads.
 */
#include "components/media/midi/InstMidiSysexToString.h"

#include "model/Connector.h"
#include "model/values/MidiMessage.h"

bool CInstMidiSysexToString::QueuesMidi(const CMidiMessage& message, int) {
  return message.GetKind() == MidiStatus::SysEx || message.GetKind() == MidiStatus::SysExEnd;
}

void CInstMidiSysexToString::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  if (message.GetKind() != MidiStatus::SysEx && message.GetKind() != MidiStatus::SysExEnd) return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_text = message.ToHexText();
  }
  // Fired after m_lock is released: a receiver that reads the text at once takes the same
  // non-recursive mutex in R2L_GetString.
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}

CString CInstMidiSysexToString::R2L_GetString(DWORD, WORD) {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_text;
}
