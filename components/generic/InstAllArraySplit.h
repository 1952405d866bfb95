// CInstAllArraySplit (TypeIds::AllArraySplit): output i of its column of element outputs gives
// element i of the array at input 0 (the default element past its end); a trigger at the input
// goes on from every output but the free last one (CInstAllArrayColumn).
#pragma once

#include "components/generic/ArrayAnswer.h"
#include "components/generic/InstAllArrayColumn.h"

class CInstAllArraySplit : public wb::ElementAnswer<CInstAllArrayColumn> {
 public:
  CInstAllArraySplit(int typeId, CInstCustom* parent, Gdiplus::PointF position);

 protected:
  // Element outIndex of the array at input 0; none past its end.
  std::optional<wb::ArrayElement> PulledElement(DWORD triggerId, WORD outIndex, int kind) override;
};
