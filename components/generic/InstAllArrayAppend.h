// CInstAllArrayAppend (TypeIds::AllArrayAppend): the array at input 0 followed by the array at
// input 1 (a missing array counts as empty), on output 0; both inputs and the output share one
// array type. Built once per trigger wave, under the global engine mutex; triggers pass on.
#pragma once

#include "components/generic/ArrayAnswer.h"
#include "components/generic/InstAllBase.h"

class CInstAllArrayAppend : public wb::ArrayAnswer<CInstAllBase> {
 public:
  CInstAllArrayAppend(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0 || i == 1; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Records older than version 152 carry no types.
  void LoadData(CArchive& ar, int fileVersion) override;

 protected:
  // The two arrays joined, once per trigger wave.
  wb::GenericArray* PulledArray(DWORD triggerId, WORD outIndex, int arrayType) override;

 private:
  wb::GenericArray m_result;
  DWORD m_resultId = 0xFFFFFFFFu;
};
