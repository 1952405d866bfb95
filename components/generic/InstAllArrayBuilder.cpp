/*
 * Collects the element inputs into one array when the output is pulled, and hands the same array
 * out again while the trigger id and the element kind stay the same.
 */
#include "components/generic/InstAllArrayBuilder.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

CInstAllArrayBuilder::CInstAllArrayBuilder(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : ArrayAnswer(TypeIds::AllArrayBuilder, typeId, parent, position, true) {}

void CInstAllArrayBuilder::DropData() {
  m_result.Free();
  m_resultId = 0xFFFFFFFFu;
}

wb::GenericArray* CInstAllArrayBuilder::PulledArray(DWORD id, WORD outIndex, int arrayType) {
  CConnectorOut* out = GetOutput(outIndex);
  if (!out || out->GetType() != arrayType) return nullptr;
  const int kind = wb::ElementKindOfArrayType(arrayType);
  if (id == m_resultId && m_result.Kind() == kind) return &m_result;
  m_resultId = id;
  m_result.Create(kind);
  // Empties the array of the previous wave, as the values are appended below.
  m_result.Clear();
  // Room for the whole column at once, and some to spare for the pins still to come.
  m_result.Reserve(GetInputCount() - 1, 32);
  // Four inputs give three elements.
  for (int k = 0; k + 1 < GetInputCount(); ++k) m_result.Append(wb::PullElement(GetInput(k), kind, id));
  return &m_result;
}
