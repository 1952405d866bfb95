// CInstAllCompare (TypeIds::AllCompareEq, AllCompareLt, AllCompareLte, AllCompareGt,
// AllCompareGte): compares input 0 with input 1 (CInstAllComparison) on every pull of its Boolean
// output; a trigger at either input is passed on, whatever the comparison gives. Older ids of
// fixed types preset and pin input 0.
#pragma once

#include "components/generic/InstAllComparison.h"

class CInstAllCompare : public CInstAllComparison {
 public:
  CInstAllCompare(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // File versions 148 to 151 hold the older single-type record.
  void LoadData(CArchive& ar, int fileVersion) override;
};
