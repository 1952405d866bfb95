// CInstKept: the base of the components that keep what they compute from their inputs: they
// compute it again on a trigger at any input, which then goes on with the incoming id from their
// first outputs (as many as the kind forwards), and once the schematic is loaded.
#pragma once

#include "components/generic/InstAfterLoadQueued.h"

class CInstKept : public wb::CInstAfterLoadQueued {
 public:
  CInstKept(int typeId, CInstCustom* parent, Gdiplus::PointF position, int forwardedOutputs);
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  void AfterLoad() override { Keep(NewTriggerId()); }

 protected:
  // Computes what the component keeps, pulling its inputs with the trigger id.
  virtual void Keep(DWORD triggerId) = 0;

 private:
  int m_forwardedOutputs;
};
