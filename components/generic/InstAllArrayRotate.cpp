#include "components/generic/InstAllArrayRotate.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"

namespace {
constexpr int kKindRecordVersion = 168;
}

CInstAllArrayRotate::CInstAllArrayRotate(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayKind(TypeIds::AllArrayRotate, typeId, parent, position, {{true, 0, true}, {false, 0, true}}) {}

void CInstAllArrayRotate::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 2 || m_kind == ConnectorTypes::Template) return;
  const wb::GenericArray array = wb::GenericArray::Pull(GetInput(0), m_kind, id);
  const int shift = GetInput(1)->GetInt(id);
  m_result.Create(m_kind);
  m_result.Clear();
  const int n = array.Count();
  if (n > 0) {
    const int r = static_cast<int>(((static_cast<long long>(shift) % n) + n) % n);
    for (int j = 0; j < n; ++j) m_result.Append(array.At((j - r + n) % n));
  }
  GetOutput(0)->SendTrigger(id);
}

wb::GenericArray* CInstAllArrayRotate::ArrayForPull(DWORD triggerId, WORD outIndex) {
  if (outIndex != 0) return nullptr;
  if (m_recompute) {
    m_recompute = false;
    L2R_TriggerId(triggerId, 2);
  }
  return &m_result;
}

void CInstAllArrayRotate::LoadData(CArchive& ar, int fileVersion) {
  m_result.Free();
  if (fileVersion < kKindRecordVersion) {
    m_recompute = true;
    return;
  }
  ReadKindRecord(ar);
  if (wb::IsElementKind(m_kind)) m_result.Read(ar, m_kind);
}

void CInstAllArrayRotate::SaveData(CArchive& ar) {
  WriteKindRecord(ar);
  if (wb::IsElementKind(m_kind)) m_result.Write(ar);
}
