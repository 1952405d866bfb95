/*
 * Collects messages under a lock and hands them over in one swap.
 */
#include "components/media/midi/InstMidiBuffer.h"

#include "model/Connector.h"

void CInstMidiBuffer::L2R_TriggerIdMidi(DWORD, const CMidiMessage& message, WORD) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_messages.push_back(message);
}

void CInstMidiBuffer::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1 && inIndex != 2) return;
  std::vector<CMidiMessage> taken;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The sends run after the lock is released: std::mutex is not recursive, so a message linked
    // back to this component would otherwise deadlock.
    taken.swap(m_messages);
  }
  if (inIndex == 2) return;
  if (CConnectorOut* out = GetOutput(0))
    for (const CMidiMessage& m : taken) out->SendMidi(triggerId, m);
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(triggerId);
}

size_t CInstMidiBuffer::GetCount() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_messages.size();
}
