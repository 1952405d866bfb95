// Sort and sum.
#include "components/generic/InstAllSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "catalogue/TypeIdNames.h"
#include "code/ConnectorTypeIds.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "platform/Mutex.h"

using namespace ConnectorTypes;

CInstAllSort::CInstAllSort(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllSort, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllSort::GetSignatureTable() const {
  static const wb::SignatureTable rows = wb::UniformSignatures({Template, FloatArray, IntArray, StringArray}, 2);
  return rows;
}

void CInstAllSort::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

namespace {

// The input's list sorted by `less`, once per trigger id, as the cache's list of the kind; under
// the global engine mutex.
template <typename List, typename Pull, typename Less>
List* AllSortSorted(wb::MathsResult& result, wb::MathsResult::Kind kind, List& (wb::MathsResult::*list)(), DWORD id,
                    Pull pull, Less less) {
  if (result.Holds(kind, id)) return &(result.*list)();
  // With the id set and the list taken before the pull, a pull that re-enters in the same wave
  // finds Holds true and does not start a second sort.
  result.SetTriggerId(id);
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  List& out = (result.*list)();
  const List* pulled = pull();
  // Sorting works on a copy, so the input's own list keeps its order; without a list the result is
  // empty, not null.
  out = pulled ? *pulled : List();
  // std::sort needs a strict weak ordering from `less`; a comparison that breaks it is undefined
  // behaviour.
  std::sort(out.begin(), out.end(), less);
  return &out;
}

}  // namespace

// {2, NaN, 1} becomes {1, 2, NaN}. Under a plain a < b the NaN would count as equal to both 1 and
// 2, although these differ from each other.
wb::FloatArray* CInstAllSort::R2L_GetFloatArray(DWORD id, WORD o) {
  if (!Serves(o, FloatArray)) return nullptr;
  // NaN orders after every number, so that the order is strict and weak.
  return AllSortSorted(
      m_result, wb::MathsResult::kFloats, &wb::MathsResult::Floats, id, [&] { return GetInput(0)->GetFloatArray(id); },
      [](float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
}

wb::IntArray* CInstAllSort::R2L_GetIntArray(DWORD id, WORD o) {
  if (!Serves(o, IntArray)) return nullptr;
  return AllSortSorted(m_result, wb::MathsResult::kInts, &wb::MathsResult::Ints, id,
                       [&] { return GetInput(0)->GetIntArray(id); }, std::less<int>());
}

wb::StringArray* CInstAllSort::R2L_GetStringArray(DWORD id, WORD o) {
  if (!Serves(o, StringArray)) return nullptr;
  // The comparison goes byte by byte, without regard to locale or numeric value: "B" sorts before
  // "a", and "10" before "9".
  return AllSortSorted(
      m_result, wb::MathsResult::kStrings, &wb::MathsResult::Strings, id, [&] { return GetInput(0)->GetStringArray(id); },
      [](const CString& a, const CString& b) { return std::strcmp(a.GetString(), b.GetString()) < 0; });
}

CInstAllSum::CInstAllSum(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllSum, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllSum::GetSignatureTable() const {
  // The sum has the element type of the list, so retyping the input also changes the output.
  static const wb::SignatureTable rows{{Template, Template}, {FloatArray, Float}, {IntArray, Int}};
  return rows;
}

void CInstAllSum::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

float CInstAllSum::R2L_GetFloat(DWORD id, WORD) {
  // Both pulls share m_sum and its trigger id, so a wave adds the list up once.
  if (id == m_sumTriggerId) return m_sum;
  m_sumTriggerId = id;
  // Cleared before the pull, so a missing list gives 0.
  m_sum = 0;
  // The elements are read in place from the input's list, not from a copy, so the lock has to last
  // until the loop is done.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (const wb::FloatArray* values = GetInput(0)->GetFloatArray(id))
    for (float v : *values) m_sum += v;
  return m_sum;
}

int CInstAllSum::R2L_GetInt(DWORD id, WORD) {
  if (id != m_sumTriggerId) {
    m_sumTriggerId = id;
    m_sum = 0;
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    if (const wb::IntArray* values = GetInput(0)->GetIntArray(id))
      for (int v : *values) m_sum += static_cast<float>(v);
  }
  // Also reached when the sum is already there: {3, 4} is added as floats to 7.0, and each pull of
  // the wave truncates that to 7.
  return wb::TruncateToInt(m_sum);
}
