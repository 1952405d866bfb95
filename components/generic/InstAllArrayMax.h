// CInstAllArrayMax (TypeIds::AllArrayMax): the first largest element of an array and its index
// (CInstAllArrayMinMax).
#pragma once

#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllArrayMinMax.h"

class CInstAllArrayMax : public CInstAllArrayMinMax {
 public:
  CInstAllArrayMax(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstAllArrayMinMax(TypeIds::AllArrayMax, typeId, parent, position, true) {}
};
