/*
 * Recomputes what the component keeps before passing the trigger on, so a receiver that pulls back
 * during the send gets the new values.
 */
#include "components/gui/InstKept.h"

#include "model/Connector.h"

CInstKept::CInstKept(int typeId, CInstCustom* parent, Gdiplus::PointF position, int forwardedOutputs)
    : CInstAfterLoadQueued(typeId, parent, position), m_forwardedOutputs(forwardedOutputs) {}

void CInstKept::L2R_TriggerId(DWORD triggerId, WORD) {
  Keep(triggerId);
  for (int i = 0; i < m_forwardedOutputs; ++i)
    if (CConnectorOut* out = GetOutput(i)) out->SendTrigger(triggerId);
}
