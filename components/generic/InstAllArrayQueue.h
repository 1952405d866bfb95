// CInstAllArrayQueue (TypeIds::AllArrayQueue): a first-in first-out list (CInstAllArrayListBase):
// pushes append at the back, pops take the front.
#pragma once

#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllArrayListBase.h"

class CInstAllArrayQueue : public CInstAllArrayListBase {
 public:
  CInstAllArrayQueue(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstAllArrayListBase(TypeIds::AllArrayQueue, typeId, parent, position, false) {}
};
