/*
 * Rebuilds a held array to a requested length on a trigger. Size, fill and source are pulled with
 * the incoming id before the held array is touched, and output 0 fires once the new array is in
 * place. With a Template kind the build is skipped but output 0 still fires.
 */
#include "components/generic/InstAllArrayFixedSize.h"

#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "model/values/ArrayLength.h"
#include "platform/Archive.h"

CInstAllArrayFixedSize::CInstAllArrayFixedSize(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayHeld(TypeIds::AllArrayFixedSize, typeId, parent, position,
                        {{true, 0, true}, {true, 2, false}, {false, 0, true}}) {}

void CInstAllArrayFixedSize::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 3) return;
  if (m_kind != ConnectorTypes::Template) {
    const int size = GetInput(1)->GetInt(id);
    // A size past the largest array length keeps the array built last, and nothing fires.
    if (!wb::ArrayLengthAllowed(size, GetName().GetString())) return;
    const wb::ArrayElement fill = wb::PullElement(GetInput(2), m_kind, id);
    const wb::GenericArray source = wb::GenericArray::Pull(GetInput(0), m_kind, id);
    m_array.Create(m_kind);
    m_array.Clear();
    // A size of 0 or less leaves the cleared array. With size 5 and a source of 3, elements 0 to 2
    // come from the source and 3 and 4 stay the fill; with size 2 only the first two are copied.
    if (size >= 1) {
      m_array.Resize(size, fill);
      for (int i = 0; i < std::min(size, source.Count()); ++i) m_array.SetAt(i, source.At(i));
    }
  }
  GetOutput(0)->SendTrigger(id);
}
