/*
 * Keeps a fixed-length window of recent values, newest at index 0. Triggers change m_array, while
 * pulls choose between it and m_reversed, a reversed copy made on demand. Each change to the
 * contents must reset m_reversed, or a pull in the other order would give old values.
 */
#include "components/generic/InstAllArrayHistory.h"

#include <algorithm>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "model/values/ArrayLength.h"

CInstAllArrayHistory::CInstAllArrayHistory(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllArrayHeld(TypeIds::AllArrayHistory, typeId, parent, position, {{true, 1, false}, {false, 0, true}}) {}

bool CInstAllArrayHistory::IsInputLinked(int i) { return (i == 0 || i == 3) && GetInput(i)->HasLinks(); }

void CInstAllArrayHistory::DropData() {
  m_array.Free();
  m_reversed.reset();
}

void CInstAllArrayHistory::L2R_TriggerId(DWORD id, WORD inIndex) {
  if (m_kind == ConnectorTypes::Template) return;
  const wb::ArrayElement value = wb::PullElement(GetInput(1), m_kind, id);
  // A negative length counts as 0; the history is then empty, and a push stores nothing but still
  // fires.
  const int length = std::max(GetInput(0)->GetInt(id), 0);
  // A length past the largest array length keeps the history as it is (a push still goes in).
  const bool fits = wb::ArrayLengthAllowed(length, GetName().GetString());
  if (!m_array.Exists()) {
    if (!fits) return;
    m_array.Create(m_kind);
    m_array.Resize(length, wb::DefaultElement(m_kind));
  }
  switch (inIndex) {
    case 0: {
      if (!fits) return;
      const int before = m_array.Count();
      m_array.Resize(length, wb::DefaultElement(m_kind));
      m_reversed.reset();
      if (m_array.Count() != before) GetOutput(0)->SendTrigger(id);
      break;
    }
    case 2:
      if (m_array.Count() > 0) {
        // Inserting before removing keeps the length constant: with length 3, pushing d onto c, b,
        // a gives d, c, b, a and then d, c, b.
        m_array.Insert(0, value);
        m_array.Remove(m_array.Count() - 1);
      }
      m_reversed.reset();
      GetOutput(0)->SendTrigger(id);
      break;
    case 3: GetOutput(0)->SendTrigger(id); break;
    default: break;
  }
}

wb::GenericArray* CInstAllArrayHistory::ArrayForPull(DWORD triggerId, WORD outIndex) {
  if (outIndex != 0 || !m_array.Exists()) return nullptr;
  // The order flag is read at pull time, so a trigger at input 3 only has to fire the output. The
  // reversed copy serves later pulls until the next change.
  if (!GetInput(3)->GetBoolean(triggerId)) return &m_array;
  if (!m_reversed) m_reversed = m_array.Reversed();
  return &*m_reversed;
}
