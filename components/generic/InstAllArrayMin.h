// CInstAllArrayMin (TypeIds::AllArrayMin): the first smallest element of an array and its index
// (CInstAllArrayMinMax).
#pragma once

#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllArrayMinMax.h"

class CInstAllArrayMin : public CInstAllArrayMinMax {
 public:
  CInstAllArrayMin(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstAllArrayMinMax(TypeIds::AllArrayMin, typeId, parent, position, false) {}
};
