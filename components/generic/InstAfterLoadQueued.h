// wb::CInstAfterLoadQueued: the base of the components that take part in the after-load pass:
// each is queued for it when it is made, and its AfterLoad runs once the schematic around it is
// loaded.
#pragma once

#include "model/Inst.h"

namespace wb {

class CInstAfterLoadQueued : public CInst {
 public:
  CInstAfterLoadQueued(int typeId, CInstCustom* parent, Gdiplus::PointF position) : CInst(typeId, parent, position) {
    QueueForAfterLoad();
  }
};

}  // namespace wb
