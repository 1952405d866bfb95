#include "components/generic/InstAllLSwitch.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"

CInstAllLSwitch::CInstAllLSwitch(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllStoredOutput(TypeIds::AllLSwitch, typeId, parent, position) {
  ApplyCreationPresets();
}

// LATER(lswitch-objects): paint tools, fonts and string formats are typed here but not yet held,
// so a latch of those types answers none.
const wb::SignatureTable& CInstAllLSwitch::GetSignatureTable() const {
  using namespace ConnectorTypes;
  static const wb::SignatureTable table =
      wb::UniformSignatures({Template, Float, Int, String, Boolean, Point, Colour, PaintTool, Font, StringFormat, Area,
                             FloatArray, IntArray, StringArray, PointArray},
                            3);
  return table;
}

void CInstAllLSwitch::CaptureInput(DWORD triggerId, int index) {
  if (index != 0 && index != 1) return;
  CConnectorIn* in = GetInput(index);
  m_value = wb::StoredValue::Pull(in, wb::StoredKindOf(in->GetType()), triggerId);
}

void CInstAllLSwitch::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (m_busy) return;
  if (triggerId == m_lastTriggerId && inIndex == m_lastInput) return;
  m_lastInput = static_cast<BYTE>(inIndex);
  m_lastTriggerId = triggerId;
  CaptureInput(triggerId, inIndex);
  m_busy = true;
  GetOutput(0)->SendTrigger(triggerId);
  m_busy = false;
}

void CInstAllLSwitch::RefreshForPull(DWORD triggerId) {
  if (m_value.Kind() == wb::StoredKind::None) CaptureInput(triggerId, m_lastInput);
}

void CInstAllLSwitch::LoadData(CArchive& ar, int fileVersion) {
  CInstAllBase::LoadData(ar, fileVersion);
  ar >> m_lastInput;
  m_value.Clear();
}

void CInstAllLSwitch::SaveData(CArchive& ar) {
  CInstAllBase::SaveData(ar);
  ar << m_lastInput;
}
