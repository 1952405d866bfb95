// CInstAllArraySplit (TypeIds::AllArraySplit): output i of its column of element outputs gives
// element i of the array at input 0 (the default element past its end); a trigger at the input
// goes on from every output but the free last one (CInstAllArrayColumn).
#pragma once

#include "components/generic/InstAllArrayColumn.h"

class CInstAllArraySplit : public CInstAllArrayColumn {
 public:
  CInstAllArraySplit(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  float R2L_GetFloat(DWORD triggerId, WORD outIndex) override;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;
  Gdiplus::PointF R2L_GetPoint(DWORD triggerId, WORD outIndex) override;

 private:
  template <typename T>
  T Element(DWORD triggerId, WORD outIndex, int kind, T empty);
};
