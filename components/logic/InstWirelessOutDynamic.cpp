// The dynamic wireless outputs: the name input.
#include "components/logic/InstWirelessOutDynamic.h"

#include "code/ConnectorTypeIds.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstCustom.h"

void CInstWirelessOutDynamic::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex != 1) {
    CInstWirelessOut::L2R_TriggerId(triggerId, inIndex);
    return;
  }
  CConnectorIn* nameInput = GetInput(1);
  if (!nameInput) return;
  const CString name = nameInput->GetString(triggerId);
  if (name == m_name) return;
  const CString oldName = m_name;
  const std::vector<CInstWirelessIn*> former = GetPartners();
  m_name = name;
  if (m_parent) m_parent->RelinkNameGroup(this, GetInputType(), oldName);
  // A Voices link that changes its partners reroutes voices.
  if (m_synth && GetInputType() == ConnectorTypes::Voices) m_synth->NotifyAfterChangeListeners();
  // The inputs it fed and the inputs it feeds now read their value again.
  const DWORD id = NewTriggerId();
  for (CInstWirelessIn* input : former)
    if (CConnectorOut* out = input->GetOutput(0)) out->SendTrigger(id);
  for (CInstWirelessIn* input : GetPartners())
    if (CConnectorOut* out = input->GetOutput(0)) out->SendTrigger(id);
}

CInstCustom* CInstWirelessOutDynamicExt::GetScopeModule() { return m_parent ? m_parent->GetParent() : nullptr; }
