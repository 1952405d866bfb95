#include "components/generic/InstAllArrayBuilder.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

CInstAllArrayBuilder::CInstAllArrayBuilder(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayColumn(TypeIds::AllArrayBuilder, typeId, parent, position, true) {}

void CInstAllArrayBuilder::DropData() {
  m_result.Free();
  m_resultId = 0xFFFFFFFFu;
}

void CInstAllArrayBuilder::L2R_TriggerId(DWORD triggerId, WORD) { GetOutput(0)->SendTrigger(triggerId); }

template <typename T>
T* CInstAllArrayBuilder::Build(DWORD id, WORD outIndex, int arrayType) {
  CConnectorOut* out = GetOutput(outIndex);
  if (!out || out->GetType() != arrayType) return nullptr;
  if (id == m_resultId && m_result.Get<T>()) return m_result.Get<T>();
  m_resultId = id;
  const int kind = wb::ElementKindOfArrayType(arrayType);
  m_result.Create(kind);
  m_result.Clear();
  T* list = m_result.Get<T>();
  // Room for the whole column at once, and some to spare for the pins still to come.
  const size_t n = static_cast<size_t>(GetInputCount());
  if (list->capacity() + 1 < n) list->reserve(n + 31);
  for (int k = 0; k + 1 < GetInputCount(); ++k) m_result.Append(wb::PullElement(GetInput(k), kind, id));
  return list;
}

wb::FloatArray* CInstAllArrayBuilder::R2L_GetFloatArray(DWORD t, WORD o) {
  return Build<wb::FloatArray>(t, o, ConnectorTypes::FloatArray);
}
wb::IntArray* CInstAllArrayBuilder::R2L_GetIntArray(DWORD t, WORD o) {
  return Build<wb::IntArray>(t, o, ConnectorTypes::IntArray);
}
wb::StringArray* CInstAllArrayBuilder::R2L_GetStringArray(DWORD t, WORD o) {
  return Build<wb::StringArray>(t, o, ConnectorTypes::StringArray);
}
wb::PointArray* CInstAllArrayBuilder::R2L_GetPointArray(DWORD t, WORD o) {
  return Build<wb::PointArray>(t, o, ConnectorTypes::PointArray);
}
