#include "components/generic/InstAllArraySplit.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

CInstAllArraySplit::CInstAllArraySplit(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayColumn(TypeIds::AllArraySplit, typeId, parent, position, false) {}

void CInstAllArraySplit::L2R_TriggerId(DWORD triggerId, WORD) {
  for (int k = 0; k + 1 < GetOutputCount(); ++k) GetOutput(k)->SendTrigger(triggerId);
}

template <typename T>
T CInstAllArraySplit::Element(DWORD id, WORD outIndex, int kind, T empty) {
  const wb::GenericArray array = wb::GenericArray::Pull(GetInput(0), kind, id);
  if (outIndex >= array.Count()) return empty;
  const wb::ArrayElement e = array.At(outIndex);
  const T* v = std::get_if<T>(&e);
  return v ? *v : empty;
}

float CInstAllArraySplit::R2L_GetFloat(DWORD t, WORD o) { return Element(t, o, ConnectorTypes::Float, 0.0f); }
int CInstAllArraySplit::R2L_GetInt(DWORD t, WORD o) { return Element(t, o, ConnectorTypes::Int, 0); }
CString CInstAllArraySplit::R2L_GetString(DWORD t, WORD o) { return Element(t, o, ConnectorTypes::String, CString()); }
Gdiplus::PointF CInstAllArraySplit::R2L_GetPoint(DWORD t, WORD o) {
  return Element(t, o, ConnectorTypes::Point, Gdiplus::PointF());
}
