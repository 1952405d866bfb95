// CInstVoiceFilterLayer (TypeIds::VoiceFilterLayer): sits on a Voices connection and passes every
// voice message through unchanged; it keeps copies of the integer arrays on inputs 1 to 5 and the
// greatest length among those of inputs 1 to 4, which no voice message consults yet.
#pragma once

#include "components/generic/InstAfterLoadQueued.h"
#include "model/Inst.h"
#include "model/values/InstTypes.h"

class CInstVoiceFilterLayer : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  int L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD inIndex) override;
  void R2L_VoiceGetIds(DWORD passId, wb::VoiceIdList* ids, WORD outIndex) override;
  // The copy of input i (1 to 5) and the count.
  const wb::IntArray& GetArray(int input) const;
  int GetCount() const { return m_count; }

 private:
  wb::IntArray m_arrays[5];  // inputs 2, 1, 4, 3 and 5
  int m_count = 0;
};
