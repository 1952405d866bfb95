// CInstAllArrayStack (TypeIds::AllArrayStack): a last-in first-out list (CInstAllArrayListBase):
// pushes and pops work on element 0, the top.
#pragma once

#include "catalogue/TypeIdNames.h"
#include "components/generic/InstAllArrayListBase.h"

class CInstAllArrayStack : public CInstAllArrayListBase {
 public:
  CInstAllArrayStack(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstAllArrayListBase(TypeIds::AllArrayStack, typeId, parent, position, true) {}
};
