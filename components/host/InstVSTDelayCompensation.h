// CInstVSTDelayCompensation (TypeIds::VSTDelayCompensation): the latency the plug-in reports to its host. A trigger
// at its input stores the latency (input 0, in samples) and, in an exported product, hands it to
// the host. Before any trigger, the plug-in's question pulls the input each time.
#pragma once

#include "model/Inst.h"

class CInstVSTDelayCompensation : public CInst {
 public:
  CInstVSTDelayCompensation(int typeId, CInstCustom* parent, Gdiplus::PointF position);

  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;

  // The latency last received; before any, input 0 pulled now (stored, not marked received).
  int GetLatency();
  bool HasReceivedLatency() const { return m_received; }

 private:
  int m_latency = 0;
  bool m_received = false;
};
