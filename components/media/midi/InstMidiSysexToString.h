// CInstMidiSysexToString (TypeIds::MidiSysexToString): the last system-exclusive message of input
// 0 as hexadecimal text ("F043F7") on output 0; output 1 fires with each one. MIDI that arrives
// as timed events is handled on the UI thread.
#pragma once

#include <mutex>

#include "model/Inst.h"
#include "platform/CString.h"

class CInstMidiSysexToString : public CInst {
 public:
  using CInst::CInst;
  bool QueuesMidi(const CMidiMessage& message, int index) override;
  void L2R_TriggerIdMidi(DWORD triggerId, const CMidiMessage& message, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

 private:
  std::mutex m_lock;
  CString m_text;
};
