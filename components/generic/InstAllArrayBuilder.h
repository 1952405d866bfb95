// CInstAllArrayBuilder (TypeIds::AllArrayBuilder): the values of its column of element inputs
// (all but the free last one), in order, make the array at output 0, once per trigger wave; a
// trigger at any input goes on from output 0 (CInstAllArrayColumn).
#pragma once

#include "components/generic/ArrayAnswer.h"
#include "components/generic/InstAllArrayColumn.h"

class CInstAllArrayBuilder : public wb::ArrayAnswer<CInstAllArrayColumn> {
 public:
  CInstAllArrayBuilder(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 protected:
  void DropData() override;
  // The column's values as an array, once per trigger wave.
  wb::GenericArray* PulledArray(DWORD triggerId, WORD outIndex, int arrayType) override;

 private:
  wb::GenericArray m_result;
  DWORD m_resultId = 0xFFFFFFFFu;
};
