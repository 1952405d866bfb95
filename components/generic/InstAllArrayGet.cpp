/*
 * Picks one element out of an incoming array and keeps it until the next fetch. A trigger runs
 * Fetch, which stores the result in m_element, and only then fires the outputs, so a receiver that
 * pulls during the wave gets the new element. Later pulls read m_element without touching the
 * inputs again. Loading either restores that element or queues a Fetch for after the load.
 */
#include "components/generic/InstAllArrayGet.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
constexpr int kAllArrayGetKindRecordVersion = 168;
constexpr int kElementRecordVersion = 94;
}  // namespace

CInstAllArrayGet::CInstAllArrayGet(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : ElementAnswer(TypeIds::AllArrayGet, typeId, parent, position, {{true, 0, true}, {false, 0, false}}) {}

void CInstAllArrayGet::Fetch(DWORD id) {
  if (!wb::IsElementKind(m_kind)) return;
  const wb::GenericArray array = wb::GenericArray::Pull(GetInput(0), m_kind, id);
  // The default is set before the array and index are checked, so a missing array, a negative
  // index or one past the end replaces the previous element instead of leaving it.
  m_element = wb::DefaultElement(m_kind);
  if (!array.Exists()) return;
  const int index = GetInput(1)->GetInt(id);
  if (index >= 0 && index < array.Count()) m_element = array.At(index);
}

void CInstAllArrayGet::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 2) return;
  Fetch(id);
  const DWORD fresh = NewTriggerId();
  GetOutput(0)->SendTrigger(fresh);
  GetOutput(1)->SendTrigger(fresh);
}

std::optional<wb::ArrayElement> CInstAllArrayGet::PulledElement(DWORD, WORD, int kind) {
  return m_kind == kind ? m_element : std::nullopt;
}

void CInstAllArrayGet::AfterLoad() {
  if (!m_fetchAfterLoad) return;
  m_fetchAfterLoad = false;
  Fetch(NewTriggerId());
}

void CInstAllArrayGet::LoadData(CArchive& ar, int fileVersion) {
  // Reset here because ReadKindRecord drops the element only when the kind changes.
  m_element.reset();
  if (fileVersion >= kAllArrayGetKindRecordVersion) ReadKindRecord(ar);
  if (fileVersion < kElementRecordVersion) {
    m_fetchAfterLoad = true;
    QueueForAfterLoad();
    return;
  }
  // Records of versions 94 to 167 have an element but no kind record, so the kind the instance
  // already has decides how it is read.
  if (wb::IsElementKind(m_kind)) m_element = wb::ReadElement(ar, m_kind);
}

void CInstAllArrayGet::SaveData(CArchive& ar) {
  WriteKindRecord(ar);
  if (!wb::IsElementKind(m_kind)) return;
  // An element is written even when none is held: the record has no presence flag, and LoadData
  // reads one for an element kind.
  wb::WriteElement(ar, m_element ? *m_element : wb::DefaultElement(m_kind));
}
