/*
 * Implements queue and stack on one held array whose element 0 is the next to be popped, so the
 * two differ only in where a push inserts. A trigger edits the array first and then fires the
 * outputs, whose receivers pull the front, the count or the whole list from the new state. Loading
 * converts older stack records to the same order.
 */
#include "components/generic/InstAllArrayListBase.h"

#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"

namespace {
// Older stacks stored bottom first; below this version a Float stack stored nothing.
constexpr int kFloatStackVersion = 110;
}  // namespace

CInstAllArrayListBase::CInstAllArrayListBase(int kindTypeId, int typeId, CInstCustom* parent, Gdiplus::PointF position,
                                             bool stack)
    : CInstAllArrayHeld(kindTypeId, typeId, parent, position,
                        {{true, 0, false}, {true, 4, true}, {false, 0, false}, {false, 2, true}}, 2),
      m_stack(stack) {}

bool CInstAllArrayListBase::IsInputLinked(int i) { return i == 4 && GetInput(4)->HasLinks(); }

void CInstAllArrayListBase::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (m_kind == ConnectorTypes::Template) return;
  // Both inputs are pulled before the switch, whichever input fired, so the list is changed only
  // after the pulls are done.
  const wb::ArrayElement value = wb::PullElement(GetInput(0), m_kind, id);
  wb::GenericArray incoming = wb::GenericArray::Pull(GetInput(4), m_kind, id);
  switch (inIndex) {
    case 1:
      m_array.Create(m_kind);
      if (m_stack) m_array.Insert(0, value);
      else m_array.Append(value);
      break;
    case 2:
      // Popping an empty list returns without firing, whereas clearing an empty list still fires
      // all three outputs.
      if (m_array.Count() == 0) return;
      m_array.Remove(0);
      break;
    case 3: m_array.Clear(); break;
    case 4: m_array = std::move(incoming); break;
    default: return;
  }
  for (int o : {0, 1, 2}) GetOutput(o)->SendTrigger(id);
}

const wb::ArrayElement* CInstAllArrayListBase::Front(WORD outIndex, int kind) {
  if (outIndex != 0 || m_kind != kind || m_array.Count() == 0) return nullptr;
  // The element is kept in a member so the returned pointer outlives this call; the next
  // successful call overwrites it, so callers must use it at once. The kind check above is what
  // lets them use std::get for their own type.
  m_front = m_array.At(0);
  return &m_front;
}

float CInstAllArrayListBase::R2L_GetFloat(DWORD, WORD o) {
  const wb::ArrayElement* e = Front(o, ConnectorTypes::Float);
  return e ? std::get<float>(*e) : 0.0f;
}

int CInstAllArrayListBase::R2L_GetInt(DWORD, WORD o) {
  // The count is answered whatever the kind, before the element is considered.
  if (o == 1) return m_array.Count();
  const wb::ArrayElement* e = Front(o, ConnectorTypes::Int);
  return e ? std::get<int>(*e) : 0;
}

CString CInstAllArrayListBase::R2L_GetString(DWORD, WORD o) {
  const wb::ArrayElement* e = Front(o, ConnectorTypes::String);
  return e ? std::get<CString>(*e) : CString();
}

Gdiplus::PointF CInstAllArrayListBase::R2L_GetPoint(DWORD, WORD o) {
  const wb::ArrayElement* e = Front(o, ConnectorTypes::Point);
  return e ? std::get<Gdiplus::PointF>(*e) : Gdiplus::PointF();
}

void CInstAllArrayListBase::LoadData(CArchive& ar, int fileVersion) {
  m_array.Free();
  if (fileVersion >= kKindRecordVersion) {
    ReadKindAndArray(ar);
    return;
  }
  if (!wb::IsElementKind(m_kind)) return;
  // Returning before the read matters: there are no bytes for this list in such a record, and
  // reading would consume what follows.
  if (m_stack && m_kind == ConnectorTypes::Float && fileVersion < kFloatStackVersion) return;
  m_array.Read(ar, m_kind);
  // Turns the old order round so that the top is element 0: a stored 1, 2, 3 with 3 on top becomes
  // 3, 2, 1.
  if (m_stack) m_array = m_array.Reversed();
}
