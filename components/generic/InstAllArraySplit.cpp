/*
 * Fetches the input array anew for each element asked for and stores nothing here itself.
 */
#include "components/generic/InstAllArraySplit.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

CInstAllArraySplit::CInstAllArraySplit(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : ElementAnswer(TypeIds::AllArraySplit, typeId, parent, position, false) {}

std::optional<wb::ArrayElement> CInstAllArraySplit::PulledElement(DWORD id, WORD outIndex, int kind) {
  const wb::GenericArray array = wb::GenericArray::Pull(GetInput(0), kind, id);
  // With 3 elements, outputs 0 to 2 are answered; output 3 gets none.
  if (outIndex >= array.Count()) return std::nullopt;
  return array.At(outIndex);
}
