/*
 * Scans an array when triggered and keeps the outcome in members, so that later pulls answer from
 * m_index, m_float and m_int without another scan. L2R_TriggerId fills all three, holding the
 * value in both float and int form whichever array type is wired. R2L_GetFloat and R2L_GetInt only
 * read them, and LoadData restores them together with the connector types.
 */
#include "components/generic/InstAllArrayMinMax.h"

#include "code/ConnectorTypeIds.h"
#include "model/Connector.h"
#include "platform/Archive.h"

const wb::SignatureTable& CInstAllArrayMinMax::GetSignatureTable() const {
  using namespace ConnectorTypes;
  static const wb::SignatureTable table = {{Template, Template, Int}, {FloatArray, Float, Int}, {IntArray, Int, Int}};
  return table;
}

namespace {
// The index of the first extreme element.
template <typename T>
int FirstExtreme(const std::vector<T>& list, bool max) {
  // Starting from element 0 needs a non-empty list, which both callers check. The strict
  // comparisons keep the earliest of equal elements: the minimum of {3, 1, 1} gives index 1.
  int best = 0;
  for (int i = 1; i < static_cast<int>(list.size()); ++i)
    if (max ? list[static_cast<size_t>(i)] > list[static_cast<size_t>(best)]
            : list[static_cast<size_t>(i)] < list[static_cast<size_t>(best)])
      best = i;
  return best;
}
}  // namespace

void CInstAllArrayMinMax::L2R_TriggerId(DWORD id, WORD) {
  const bool max = IsMax();
  // Cleared first, so that a missing or empty array leaves zeros and not the previous result.
  m_index = 0;
  m_float = 0.0f;
  m_int = 0;
  if (GetInput(0)->GetType() == ConnectorTypes::IntArray) {
    const wb::IntArray* list = GetInput(0)->GetIntArray(id);
    if (list && !list->empty()) {
      m_index = FirstExtreme(*list, max);
      m_int = (*list)[static_cast<size_t>(m_index)];
      // A float cannot hold every int: 16777217 becomes 16777216 here, while m_int stays exact.
      m_float = static_cast<float>(m_int);
    }
  } else {
    const wb::FloatArray* list = GetInput(0)->GetFloatArray(id);
    if (list && !list->empty()) {
      m_index = FirstExtreme(*list, max);
      m_float = (*list)[static_cast<size_t>(m_index)];
      // Truncated toward zero; values outside the int range saturate instead of overflowing.
      m_int = m_float >= 2147483647.0f ? 2147483647 : m_float <= -2147483648.0f ? (-2147483647 - 1)
              : m_float != m_float ? 0 : static_cast<int>(m_float);
    }
  }
  // Sent only after all members are set, so that a receiver pulling in response reads the new
  // values.
  GetOutput(0)->SendTrigger(id);
  GetOutput(1)->SendTrigger(id);
}

float CInstAllArrayMinMax::R2L_GetFloat(DWORD, WORD outIndex) { return outIndex == 0 ? m_float : 0.0f; }

int CInstAllArrayMinMax::R2L_GetInt(DWORD, WORD outIndex) {
  return outIndex == 0 ? m_int : outIndex == 1 ? m_index : 0;
}

void CInstAllArrayMinMax::LoadData(CArchive& ar, int fileVersion) {
  CInstAllBase::LoadData(ar, fileVersion);
  // Read in the order SaveData writes, after the base's type record.
  ar >> m_index >> m_float >> m_int;
}

void CInstAllArrayMinMax::SaveData(CArchive& ar) {
  CInstAllBase::SaveData(ar);
  ar << m_index << m_float << m_int;
}
