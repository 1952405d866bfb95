// CInstMidiBuffer (TypeIds::MidiBuffer): keeps every message that arrives, in order; a trigger at
// input 1 sends them all on output 0 and then fires output 1, a trigger at input 2 forgets them.
// A message that arrives while a send is going on (a link back to its own input) waits for the
// next send.
#pragma once

#include <mutex>
#include <vector>

#include "model/Inst.h"
#include "model/values/MidiMessage.h"

class CInstMidiBuffer : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  size_t GetCount();

 private:
  std::mutex m_lock;
  std::vector<CMidiMessage> m_messages;
};
