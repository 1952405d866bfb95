// Sort and sum.
#include "components/generic/InstAllSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

wb::FloatArray* CInstAllSort::R2L_GetFloatArray(DWORD id, WORD o) {
  if (!Serves(o, FloatArray)) return nullptr;
  if (m_result.Holds(wb::MathsResult::kFloats, id)) return &m_result.Floats();
  m_result.SetTriggerId(id);
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  wb::FloatArray& out = m_result.Floats();
  const wb::FloatArray* pulled = GetInput(0)->GetFloatArray(id);
  out = pulled ? *pulled : wb::FloatArray();
  // NaN orders after every number, so that the order is strict and weak.
  std::sort(out.begin(), out.end(), [](float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
  return &out;
}

wb::IntArray* CInstAllSort::R2L_GetIntArray(DWORD id, WORD o) {
  if (!Serves(o, IntArray)) return nullptr;
  if (m_result.Holds(wb::MathsResult::kInts, id)) return &m_result.Ints();
  m_result.SetTriggerId(id);
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  wb::IntArray& out = m_result.Ints();
  const wb::IntArray* pulled = GetInput(0)->GetIntArray(id);
  out = pulled ? *pulled : wb::IntArray();
  std::sort(out.begin(), out.end());
  return &out;
}

wb::StringArray* CInstAllSort::R2L_GetStringArray(DWORD id, WORD o) {
  if (!Serves(o, StringArray)) return nullptr;
  if (m_result.Holds(wb::MathsResult::kStrings, id)) return &m_result.Strings();
  m_result.SetTriggerId(id);
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  wb::StringArray& out = m_result.Strings();
  const wb::StringArray* pulled = GetInput(0)->GetStringArray(id);
  out = pulled ? *pulled : wb::StringArray();
  std::sort(out.begin(), out.end(),
            [](const CString& a, const CString& b) { return std::strcmp(a.GetString(), b.GetString()) < 0; });
  return &out;
}

CInstAllSum::CInstAllSum(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInstAllBase(TypeIds::AllSum, typeId, parent, position) {
  ApplyCreationPresets();
}

const wb::SignatureTable& CInstAllSum::GetSignatureTable() const {
  static const wb::SignatureTable rows{{Template, Template}, {FloatArray, Float}, {IntArray, Int}};
  return rows;
}

void CInstAllSum::L2R_TriggerId(DWORD triggerId, WORD) { TriggerFirstOutput(triggerId); }

float CInstAllSum::R2L_GetFloat(DWORD id, WORD) {
  if (id == m_sumTriggerId) return m_sum;
  m_sumTriggerId = id;
  m_sum = 0;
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
  return wb::TruncateToInt(m_sum);
}
