// Negations and edge detectors.
#include "components/logic/InstBoolLogic.h"

#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
void ForwardToFirstOutput(CInst* component, DWORD triggerId) {
  if (CConnectorOut* output = component->GetOutput(0)) output->SendTrigger(triggerId);
}
}  // namespace

bool CInstBoolNot::R2L_GetBoolean(DWORD triggerId, WORD) {
  CConnectorIn* input = GetInput(0);
  // A missing input counts as false, so the answer is then true.
  return !(input && input->GetBoolean(triggerId));
}

void CInstBoolNot::L2R_TriggerId(DWORD triggerId, WORD) { ForwardToFirstOutput(this, triggerId); }

int CInstIntNot::R2L_GetInt(DWORD triggerId, WORD) {
  CConnectorIn* input = GetInput(0);
  // For example 5 gives -6, and a missing input, taken as 0, gives -1.
  return ~(input ? input->GetInt(triggerId) : 0);
}

void CInstIntNot::L2R_TriggerId(DWORD triggerId, WORD) { ForwardToFirstOutput(this, triggerId); }

void CInstBoolEdge::L2R_TriggerId(DWORD triggerId, WORD) {
  CConnectorIn* input = GetInput(0);
  const bool value = input && input->GetBoolean(triggerId);
  // With m_edge true, the values false, true, true, false, true fire at the second and the fifth
  // trigger.
  const bool fire = m_last != m_edge && value == m_edge;
  // Stored before sending, so a trigger that loops back here compares with the new value and does
  // not fire again for the same edge.
  m_last = value;
  if (fire) ForwardToFirstOutput(this, triggerId);
}

void CInstBoolEdge::LoadData(CArchive& ar, int fileVersion) {
  // Older files hold no such byte, so nothing may be read. m_last keeps its value, false in a new
  // component.
  if (fileVersion < 40) return;
  BYTE last = 0;
  ar >> last;
  m_last = last != 0;
}

void CInstBoolEdge::SaveData(CArchive& ar) { ar << static_cast<BYTE>(m_last ? 1 : 0); }
