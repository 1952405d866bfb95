// The dynamic wireless input: the name input.
#include "components/logic/InstWirelessInDynamic.h"

#include "code/ConnectorTypeIds.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/InstCustom.h"

void CInstWirelessInDynamic::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  CConnectorIn* nameInput = GetInput(0);
  if (inIndex != 0 || !nameInput) return;
  const CString name = nameInput->GetString(triggerId);
  if (name == m_name) return;
  const CString oldName = m_name;
  m_name = name;
  if (m_parent) m_parent->RelinkNameGroup(this, GetOutputType(), oldName);
  // A Voices link that changes its source reroutes voices.
  if (m_synth && GetOutputType() == ConnectorTypes::Voices) m_synth->NotifyAfterChangeListeners();
  if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(NewTriggerId());
}
