// The delay-compensation component.
#include "components/host/InstVSTDelayCompensation.h"

#include "engine/HostLink.h"
#include "model/Connector.h"
#include "platform/RunMode.h"

CInstVSTDelayCompensation::CInstVSTDelayCompensation(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {}

int CInstVSTDelayCompensation::GetLatency() {
  // Once a trigger has delivered a latency, that value stands until the next trigger, and the
  // input is not pulled again.
  if (m_received) return m_latency;
  CConnectorIn* input = GetInput(0);
  m_latency = input ? input->GetInt(NewTriggerId()) : 0;
  return m_latency;
}

void CInstVSTDelayCompensation::L2R_TriggerId(DWORD triggerId, WORD) {
  m_latency = InInt(0, triggerId);
  // Set in each run mode, so GetLatency answers the stored value even where no host is told.
  m_received = true;
  if (IsExportedProduct() && m_synth) HostLinkOf(*m_synth).HostSetLatency(m_latency);
}
