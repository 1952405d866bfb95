// The float array drawn with a pen.
#include "components/gui/FloatArrayDraw.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/Connector.h"
#include "platform/Archive.h"

namespace {

// A NaN counts as changed even against a NaN, so an array holding one fires on each apply during a
// stroke.
bool Same(float a, float b) { return a == b && !std::isnan(a); }

}  // namespace

void CInstFloatArrayDraw::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex == 0) {
    // A negative size counts as 0. Elements that remain keep their values, and an unchanged size
    // fires nothing.
    const size_t m = static_cast<size_t>(std::max(0, InInt(0, triggerId)));
    if (m == m_array.size()) return;
    m_array.resize(m, 0.0f);
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(triggerId);
  } else if (inIndex == 4) {
    Apply(triggerId);
  } else if (inIndex == 5) {
    CConnectorIn* in = GetInput(5);
    const wb::FloatArray* source = in ? in->GetFloatArray(triggerId) : nullptr;
    if (!source || source->empty()) return;
    // Elements past the source's end become 0; an empty source has already left the array
    // untouched.
    for (size_t k = 0; k < m_array.size(); ++k) m_array[k] = k < source->size() ? (*source)[k] : 0.0f;
  }
}

void CInstFloatArrayDraw::Apply(DWORD t) {
  CConnectorIn* penIn = GetInput(3);
  const bool pen = penIn && penIn->GetBoolean(t);
  const int n = static_cast<int>(m_array.size());
  // For an empty array this gives -1, which write then ignores.
  auto clamp = [n](int i) { return std::min(std::max(i, 0), n - 1); };
  if (m_lastPen && !pen) {
    m_drawing = false;
    m_lastPen = false;
  }
  // A new stroke starts at the current point, so its first apply has i equal to j and sets a
  // single element.
  if (!m_lastPen && pen) {
    m_lastIndex = clamp(InInt(1, t));
    m_lastValue = InFloat(2, t);
    m_drawing = true;
    m_lastPen = true;
  }
  if (!m_drawing) return;
  const float v = InFloat(2, t);
  const int j = clamp(InInt(1, t)), i = m_lastIndex;
  // Changes go to a copy, so the comparison below can tell whether to fire.
  std::vector<float> copy = m_array;
  auto write = [&](int k, float value) {
    if (k >= 0 && k < n) copy[static_cast<size_t>(k)] = value;
  };
  // From index 2 with value 0 to index 6 with value 1, element 4 gets 0 + 2 × 1 / 4 = 0.5. Called
  // only when i and j differ, so the divisor isn't zero.
  auto line = [&](int k) { return m_lastValue + static_cast<float>(k - i) * (v - m_lastValue) / static_cast<float>(j - i); };
  if (i < j)
    for (int k = i; k <= j - 1; ++k) write(k, line(k));
  else if (j < i)
    for (int k = i; k >= j + 1; --k) write(k, line(k));
  else
    write(j, v);
  bool changed = false;
  for (size_t k = 0; k < copy.size(); ++k)
    if (!Same(copy[k], m_array[k])) changed = true;
  if (changed) {
    m_array = std::move(copy);
    if (CConnectorOut* out = GetOutput(0)) out->SendTrigger(t);
  }
  m_lastIndex = j;
  m_lastValue = v;
}

wb::FloatArray* CInstFloatArrayDraw::R2L_GetFloatArray(DWORD, WORD) { return &m_array; }

void CInstFloatArrayDraw::LoadData(CArchive& ar, int) {
  int n = 0;
  ar >> n;
  if (n < 0) throw std::runtime_error("Schematic Load: damaged float array record (a negative count)");
  ar.RequireLeft(static_cast<ULONGLONG>(n) * sizeof(float));
  // Read into a local first: if a read throws, m_array keeps its old content.
  std::vector<float> values(static_cast<size_t>(n));
  for (float& v : values) ar >> v;
  m_array = std::move(values);
}

void CInstFloatArrayDraw::SaveData(CArchive& ar) {
  ar << static_cast<int>(m_array.size());
  for (float v : m_array) ar << v;
}
