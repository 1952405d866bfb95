/*
 * Rebuilds the held array as a rotated copy of the input on each trigger at input 2, then
 * announces it. ArrayForPull hands out the held array and first runs the same trigger path when
 * LoadData found an older record without a stored result.
 */
#include "components/generic/InstAllArrayRotate.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

CInstAllArrayRotate::CInstAllArrayRotate(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayHeld(TypeIds::AllArrayRotate, typeId, parent, position, {{true, 0, true}, {false, 0, true}}) {}

void CInstAllArrayRotate::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 2 || m_kind == ConnectorTypes::Template) return;
  const wb::GenericArray array = wb::GenericArray::Pull(GetInput(0), m_kind, id);
  const int shift = GetInput(1)->GetInt(id);
  m_array.Create(m_kind);
  m_array.Clear();
  const int n = array.Count();
  if (n > 0) {
    // Brings any shift into 0 to n - 1, negative ones too: shift -1 with n = 3 gives (-1 + 3) % 3
    // = 2.
    const int r = static_cast<int>(((static_cast<long long>(shift) % n) + n) % n);
    // Adding n keeps the index from going negative: with r = 1 and n = 3, slot 0 takes element 2,
    // so {a, b, c} becomes {c, a, b}.
    for (int j = 0; j < n; ++j) m_array.Append(array.At((j - r + n) % n));
  }
  GetOutput(0)->SendTrigger(id);
}

wb::GenericArray* CInstAllArrayRotate::ArrayForPull(DWORD triggerId, WORD outIndex) {
  if (outIndex != 0) return nullptr;
  if (m_recompute) {
    // Cleared before the call because L2R_TriggerId sends a trigger, and a pull made in response
    // would otherwise start the computation again.
    m_recompute = false;
    L2R_TriggerId(triggerId, 2);
  }
  return &m_array;
}

void CInstAllArrayRotate::LoadData(CArchive& ar, int fileVersion) {
  m_array.Free();
  if (fileVersion < kKindRecordVersion) {
    // Nothing is read from the archive for such a record.
    m_recompute = true;
    return;
  }
  ReadKindAndArray(ar);
}
