// One-operand float functions:
//   CInstAllTan (TypeIds::AllTan), CInstAllTanh (TypeIds::AllTanh): tangent and hyperbolic
//     tangent in single precision, on floats, points (each coordinate) and their lists.
//   CInstAllToDecibel (TypeIds::AllToDecibel): 20 log10 x of a float or of every element of a
//     float list (0 gives minus infinity, a negative value NaN); lists once per trigger wave.
#pragma once

#include "components/generic/InstAllMaths2.h"

class CInstAllTan : public CInstAllMaths2 {
 public:
  CInstAllTan(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float x) override;
  void LoadData(CArchive& ar, int fileVersion) override;
};

class CInstAllTanh : public CInstAllMaths2 {
 public:
  CInstAllTanh(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  float ComputeFloat(float x) override;
  void LoadData(CArchive& ar, int fileVersion) override;
};

class CInstAllToDecibel : public CInstAllBase {
 public:
  CInstAllToDecibel(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int) override { return true; }
  bool CanRetypeOutput(int) override { return true; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;

 private:
  DWORD m_resultTriggerId = 0xFFFFFFFFu;
  wb::FloatArray m_result;
};
