#include "components/generic/InstAllArrayHistory.h"

#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "model/values/ArrayLength.h"

namespace {
constexpr int kKindRecordVersion = 168;
}

CInstAllArrayHistory::CInstAllArrayHistory(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayKind(TypeIds::AllArrayHistory, typeId, parent, position, {{true, 1, false}, {false, 0, true}}) {}

bool CInstAllArrayHistory::IsInputLinked(int i) { return (i == 0 || i == 3) && GetInput(i)->HasLinks(); }

void CInstAllArrayHistory::DropData() {
  m_history.Free();
  m_reversed.reset();
}

void CInstAllArrayHistory::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (m_kind == ConnectorTypes::Template) return;
  const wb::ArrayElement value = wb::PullElement(GetInput(1), m_kind, id);
  const int length = std::max(GetInput(0)->GetInt(id), 0);
  // A length past the largest array length keeps the history as it is (a push still goes in).
  const bool fits = wb::ArrayLengthAllowed(length, GetName().GetString());
  if (!m_history.Exists()) {
    if (!fits) return;
    m_history.Create(m_kind);
    m_history.Resize(length, wb::DefaultElement(m_kind));
  }
  switch (inIndex) {
    case 0: {
      if (!fits) return;
      const int before = m_history.Count();
      m_history.Resize(length, wb::DefaultElement(m_kind));
      m_reversed.reset();
      if (m_history.Count() != before) GetOutput(0)->SendTrigger(id);
      break;
    }
    case 2:
      if (m_history.Count() > 0) {
        m_history.Insert(0, value);
        m_history.Remove(m_history.Count() - 1);
      }
      m_reversed.reset();
      GetOutput(0)->SendTrigger(id);
      break;
    case 3: GetOutput(0)->SendTrigger(id); break;
    default: break;
  }
}

wb::GenericArray* CInstAllArrayHistory::ArrayForPull(DWORD triggerId, WORD outIndex) {
  if (outIndex != 0 || !m_history.Exists()) return nullptr;
  if (!GetInput(3)->GetBoolean(triggerId)) return &m_history;
  if (!m_reversed) m_reversed = m_history.Reversed();
  return &*m_reversed;
}

void CInstAllArrayHistory::LoadData(CArchive& ar, int fileVersion) {
  DropData();
  if (fileVersion >= kKindRecordVersion) ReadKindRecord(ar);
  if (wb::IsElementKind(m_kind)) m_history.Read(ar, m_kind);
}

void CInstAllArrayHistory::SaveData(CArchive& ar) {
  WriteKindRecord(ar);
  if (wb::IsElementKind(m_kind)) m_history.Write(ar);
}
