// CInstAllArrayAppend (TypeIds::AllArrayAppend): the array at input 0 followed by the array at
// input 1 (a missing array counts as empty), on output 0; both inputs and the output share one
// array type. Built once per trigger wave, under the global engine mutex; triggers pass on.
#pragma once

#include "components/generic/GenericArray.h"
#include "components/generic/InstAllBase.h"

class CInstAllArrayAppend : public CInstAllBase {
 public:
  CInstAllArrayAppend(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0 || i == 1; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;
  // Records older than version 152 carry no types.
  void LoadData(CArchive& ar, int fileVersion) override;

 private:
  template <typename T>
  T* Concatenate(DWORD triggerId, WORD outIndex, int arrayType);

  wb::GenericArray m_result;
  DWORD m_resultId = 0xFFFFFFFFu;
};
