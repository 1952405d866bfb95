/*
 * Rebuilds a text from the names of the linked preset components when input 1 triggers, then fires
 * output 1; with input 0 missing or false, the names come in preset order.
 */
#include "components/media/presets/InstPresetShowOrder.h"

#include "components/media/presets/InstPresetBase.h"
#include "model/Connector.h"

void CInstPresetShowOrder::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) return;
  CConnectorIn* hostOrder = GetInput(0);
  const bool host = hostOrder && hostOrder->GetBoolean(triggerId);
  m_resultText.Empty();
  for (CInstPresetBase* component : host ? CollectInHostOrder() : CollectInOrder()) {
    if (!m_resultText.IsEmpty()) m_resultText += "\r\n";
    m_resultText += component->GetParameterName();
  }
  if (CConnectorOut* out = GetOutput(1)) out->SendTrigger(NewTriggerId());
}
