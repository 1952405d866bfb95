// CInstFloatArrayNorm (TypeIds::FloatArrayNorm): scales the float array of input 0 so that its
// largest magnitude becomes 1 (an all-zero array stays zeros, no array gives an empty one), on
// every new trigger wave, and sends output 0 with the incoming id. The result is saved; a
// schematic of file version 101 or older holds none and the result is computed after the load.
#pragma once

#include "components/generic/InstAfterLoadQueued.h"
#include "model/Inst.h"
#include "model/values/InstTypes.h"

class CInstFloatArrayNorm : public wb::CInstAfterLoadQueued {
 public:
  using CInstAfterLoadQueued::CInstAfterLoadQueued;

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  void AfterLoad() override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  void Compute(DWORD triggerId);

  wb::FloatArray m_result;
  DWORD m_lastTriggerId = 0xFFFFFFFFu;
  bool m_recomputeAfterLoad = false;
};
