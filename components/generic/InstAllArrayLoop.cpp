/*
 * Runs a loop body once per array element by sending a trigger wave from output 2. Walk sets
 * m_index and m_element before each wave, so whatever the wave reaches can pull the current pair.
 * m_running spans the walk and turns away a start that returns from inside it. The last pair stays
 * available afterwards and is saved.
 */
#include "components/generic/InstAllArrayLoop.h"

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "model/Link.h"
#include "platform/Archive.h"
#include "platform/Time.h"

CInstAllArrayLoop::CInstAllArrayLoop(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : ElementAnswer(TypeIds::AllArrayLoop, typeId, parent, position, {{true, 0, true}, {false, 0, false}}) {}

void CInstAllArrayLoop::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (inIndex != 3) return;
  if (m_running) {
    // The start came back through its own wave: mark the link that is carrying it.
    for (CLink* link : GetInput(3)->GetLinks())
      if (link->GetPushDepth() > 0) link->SetLoopMark(true, true);
    return;
  }
  m_running = true;
  Walk(id);
  // Cleared before output 3 fires, so a wave from there that leads back to input 3 starts a new
  // walk. Output 3 also fires after an empty, unresolved or timed-out walk.
  m_running = false;
  GetOutput(3)->SendTrigger(NewTriggerId());
}

void CInstAllArrayLoop::Walk(DWORD id) {
  if (m_kind == ConnectorTypes::Template) return;
  // The array is pulled once, and so are the two flags below; the steps do not pull them again.
  const wb::GenericArray array = wb::GenericArray::Pull(GetInput(0), m_kind, id);
  const int n = array.Count();
  if (n == 0) {
    m_index = 0;
    m_element.reset();
    return;
  }
  const bool reverse = GetInput(1)->GetBoolean(id);
  const bool quick = GetInput(2)->GetBoolean(id);
  const std::uint64_t deadline = wb::MonotonicMilliseconds() + (quick ? kShortLimitMs : kLimitMs);
  for (int i = 0; i < n; ++i) {
    // With 3 elements the reverse walk visits 2, 1, 0; the index given out is the position in the
    // array, not the step number.
    m_index = reverse ? n - 1 - i : i;
    m_element = array.At(m_index);
    GetOutput(2)->SendTrigger(NewTriggerId());
    // The time is checked after a step, so a non-empty array gets at least one step, and a slow
    // step is not cut short.
    if (wb::MonotonicMilliseconds() >= deadline) break;
  }
}

std::optional<wb::ArrayElement> CInstAllArrayLoop::PulledElement(DWORD, WORD outIndex, int kind) {
  return outIndex == 0 && m_kind == kind ? m_element : std::nullopt;
}

int CInstAllArrayLoop::R2L_GetInt(DWORD t, WORD o) { return o == 1 ? m_index : ElementAnswer::R2L_GetInt(t, o); }

void CInstAllArrayLoop::LoadData(CArchive& ar, int) {
  m_element.reset();
  ReadKindRecord(ar);
  ar >> m_index;
  BYTE held = 0;
  ar >> held;
  if (!held) return;
  m_element = wb::ReadElement(ar, m_kind);
}

void CInstAllArrayLoop::SaveData(CArchive& ar) {
  WriteKindRecord(ar);
  ar << m_index;
  const bool held = m_element && wb::IsElementKind(m_kind);
  // The flag tells LoadData whether an element follows; after a walk over an empty array there is
  // none.
  ar << static_cast<BYTE>(held ? 1 : 0);
  if (!held) return;
  wb::WriteElement(ar, *m_element);
}
