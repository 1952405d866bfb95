// Whole-list kinds, each once per trigger wave and under the global engine mutex:
//   CInstAllSort (TypeIds::AllSort): the float, int or string list of input 0 in ascending
//     order (strings by byte value, case-sensitive; NaN after every number).
//   CInstAllSum (TypeIds::AllSum): the sum of a float or int list, added in list order in single
//     precision; the int output truncates it toward zero (outside the int range: INT_MIN).
#pragma once

#include "components/generic/InstAllMaths2.h"

class CInstAllSort : public CInstAllBase {
 public:
  CInstAllSort(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int) override { return true; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;

 private:
  wb::MathsResult m_result;
};

class CInstAllSum : public CInstAllBase {
 public:
  CInstAllSum(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int) override { return true; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;

 private:
  DWORD m_sumTriggerId = 0xFFFFFFFFu;
  float m_sum = 0;
};
