/*
 * Routes one of two inputs to the output. A pull reads the selector afresh and stores only the
 * chosen input's value, whereas m_selector serves the triggers alone, as the state to compare the
 * next selector trigger with.
 */
#include "components/generic/InstAllSelect.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"

CInstAllSelect::CInstAllSelect(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllStoredOutput(TypeIds::AllSelect, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllSelect::GetSignatureTable() const {
  using namespace ConnectorTypes;
  static const wb::SignatureTable table = [] {
    wb::SignatureTable rows;
    // Both data inputs and the output share one type per row; the selector stays Boolean.
    for (int t : {Template, Float, Int, String, Boolean, Point, Colour, Area, FloatArray, IntArray, StringArray,
                  PointArray})
      rows.push_back({t, t, Boolean, t});
    return rows;
  }();
  return table;
}

bool CInstAllSelect::Selector(DWORD triggerId) { return GetInput(2)->GetBoolean(triggerId); }

void CInstAllSelect::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const bool selector = Selector(triggerId);
  bool pass = false;
  if (inIndex == 0) pass = !selector;
  else if (inIndex == 1) pass = selector;
  else if (inIndex == 2 && selector != m_selector) {
    // Data triggers leave this state alone. If it is false and the selector is now true, the next
    // trigger at input 2 passes and a repeated one stops.
    m_selector = selector;
    pass = true;
  }
  if (pass) GetOutput(0)->SendTrigger(triggerId);
}

void CInstAllSelect::RefreshForPull(DWORD triggerId) {
  if (triggerId == m_computedId) return;
  // Recorded before pulling, so a pull re-entering in the same wave returns at once.
  m_computedId = triggerId;
  CConnectorIn* chosen = GetInput(Selector(triggerId) ? 1 : 0);
  const wb::StoredKind kind = wb::StoredKindOf(chosen->GetType());
  m_value = wb::StoredValue::Pull(chosen, kind, triggerId);
}

void CInstAllSelect::LoadData(CArchive& ar, int fileVersion) {
  LoadTypeRecord(ar, fileVersion == 148 ? 147 : fileVersion);
  BYTE selector = 0;
  ar >> selector;
  m_selector = selector != 0;
}

void CInstAllSelect::SaveData(CArchive& ar) {
  // The selector byte must follow the types, as LoadData reads it there.
  CInstAllBase::SaveData(ar);
  ar << static_cast<BYTE>(m_selector ? 1 : 0);
}
