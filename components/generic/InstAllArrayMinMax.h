// CInstAllArrayMinMax: the base of the array extremes, CInstAllArrayMin and CInstAllArrayMax.
// A trigger at any input finds the first smallest (largest) element of the Float or Int array at
// input 0: output 0 gives its value, output 1 its index (0 and 0 for an empty or missing array),
// and both fire. The values found are saved.
#pragma once

#include "components/generic/InstAllBase.h"

class CInstAllArrayMinMax : public CInstAllBase {
 public:
  // max: the member finds the largest element, else the smallest.
  CInstAllArrayMinMax(int kindTypeId, int creationTypeId, CInstCustom* parent, Gdiplus::PointF position, bool max)
      : CInstAllBase(kindTypeId, creationTypeId, parent, position), m_max(max) {}

  bool IsMax() const { return m_max; }

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0; }
  bool CanRetypeOutput(int i) override { return i == 0; }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;

 private:
  bool m_max;
  int m_index = 0;
  float m_float = 0.0f;
  int m_int = 0;
};
