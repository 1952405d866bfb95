// CInstAllArrayBuilder (TypeIds::AllArrayBuilder): the values of its column of element inputs
// (all but the free last one), in order, make the array at output 0, once per trigger wave; a
// trigger at any input goes on from output 0 (CInstAllArrayColumn).
#pragma once

#include "components/generic/InstAllArrayColumn.h"

class CInstAllArrayBuilder : public CInstAllArrayColumn {
 public:
  CInstAllArrayBuilder(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  wb::FloatArray* R2L_GetFloatArray(DWORD triggerId, WORD outIndex) override;
  wb::IntArray* R2L_GetIntArray(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
  wb::PointArray* R2L_GetPointArray(DWORD triggerId, WORD outIndex) override;

 protected:
  void DropData() override;

 private:
  template <typename T>
  T* Build(DWORD triggerId, WORD outIndex, int arrayType);

  wb::GenericArray m_result;
  DWORD m_resultId = 0xFFFFFFFFu;
};
