// CInstAllCompareTrigger (TypeIds::AllCompareTriggerEq ... AllCompareTriggerGte): when either
// input receives a trigger, compares input 0 with input 1 (CInstAllComparison) and sends the same
// trigger from its Trigger output while the comparison holds (every such trigger: there is no edge
// detection).
#pragma once

#include "components/generic/InstAllComparison.h"

class CInstAllCompareTrigger : public CInstAllComparison {
 public:
  CInstAllCompareTrigger(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};
