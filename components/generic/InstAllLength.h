// CInstAllLength (TypeIds::AllLength): the length in bytes of the text at input 0, or the number
// of elements of the list there, on its Int output (0 for any other type and for no list);
// triggers pass on.
#pragma once

#include "components/generic/InstAllBase.h"

class CInstAllLength : public CInstAllBase {
 public:
  CInstAllLength(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  const wb::SignatureTable& GetSignatureTable() const override;
  bool CanRetypeInput(int i) override { return i == 0; }
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Records older than file version 152 carry no types.
  void LoadData(CArchive& ar, int fileVersion) override;
};
