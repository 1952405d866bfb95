/*
 * Copies part of the input array into the held array when input 3 fires, then triggers output 0.
 * The ends of the run are clipped to the array, so a request reaching outside gives a shorter or
 * empty result.
 */
#include "components/generic/InstAllArraySection.h"

#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

CInstAllArraySection::CInstAllArraySection(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayHeld(TypeIds::AllArraySection, typeId, parent, position, {{true, 0, true}, {false, 0, true}}) {}

void CInstAllArraySection::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 3 || m_kind == ConnectorTypes::Template) return;
  const wb::GenericArray array = wb::GenericArray::Pull(GetInput(0), m_kind, id);
  const int length = GetInput(1)->GetInt(id);
  // A negative start counts as 0, so combined with a negative length it gives an empty run.
  const int start = std::max(GetInput(2)->GetInt(id), 0);
  m_array.Create(m_kind);
  m_array.Clear();
  const int count = array.Count();
  // Otherwise the array just cleared stays empty, also when a negative length starts at or past
  // the end.
  if (array.Exists() && start < count && length != 0) {
    // The run's ends, in 64 bits so that a length near the int range cannot overflow.
    const long long from = length > 0 ? start : std::max<long long>(static_cast<long long>(start) + length, 0);
    // The end is exclusive. With 10 elements, start 8 and length 5 give 8 to 10; start 5 and
    // length -2 give 3 to 5; start 1 and length -3 give 0 to 1.
    const long long to = length > 0 ? std::min<long long>(count, static_cast<long long>(start) + length) : start;
    m_array = array.Slice(static_cast<int>(from), static_cast<int>(to));
  }
  // Sent for an empty result too, so that receivers learn that the old run is gone.
  GetOutput(0)->SendTrigger(id);
}

void CInstAllArraySection::LoadData(CArchive& ar, int) {
  m_array.Free();
  ReadKindAndArray(ar);
}
