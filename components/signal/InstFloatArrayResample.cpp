// The float-array resampler.
#include "components/signal/InstFloatArrayResample.h"

#include <algorithm>

#include "model/Connector.h"
#include "model/values/ArrayLength.h"

namespace {

// Resamples an array by stepping a fractional read position through it, and stores the result for
// pulls. These helpers normalise size, mode and wrap alike for Compute and L2R_TriggerId, so a
// change is judged on the values in use: a mode going from 2 to 5 clamps to 2 and starts nothing.
// Compute's return value decides whether a trigger is sent; AfterLoad ignores it.
int PulledSize(CConnectorIn* input, DWORD id) { return input ? std::max(input->GetInt(id), 0) : 0; }
int PulledMode(CConnectorIn* input, DWORD id) { return input ? std::clamp(input->GetInt(id), 0, 2) : 0; }
bool PulledWrap(CConnectorIn* input, DWORD id) { return input && input->GetBoolean(id); }

}  // namespace

bool CInstFloatArrayResample::Compute(DWORD id) {
  // A size past the largest array length keeps the result computed last.
  const int size = PulledSize(GetInput(1), id);
  if (!wb::ArrayLengthAllowed(size, GetName().GetString())) return false;
  // Set only after the check, so a refused size leaves m_size matching the stored result.
  m_size = size;
  m_mode = PulledMode(GetInput(2), id);
  m_wrap = PulledWrap(GetInput(3), id);
  m_result.clear();
  CConnectorIn* input = GetInput(0);
  const wb::FloatArray* pulled = input ? input->GetFloatArray(id) : nullptr;
  if (!pulled || m_size == 0) return false;
  const wb::FloatArray s = *pulled;
  m_result.assign(static_cast<size_t>(m_size), 0.0f);
  const long e = static_cast<long>(s.size());
  // A present but empty source gives m_size zeros and is still sent, unlike a missing one.
  if (e == 0) return true;
  m_result[0] = s[0];
  // Without wrap the step's divisor would be 1 + 0 - 1 = 0.
  if (m_size == 1) return true;
  const float w = m_wrap ? 1.0f : 0.0f;
  // From 5 elements to 3 without wrap the step is 4 / 2 = 2, reading 0, 2, 4; from 4 to 8 with
  // wrap it is 4 / 8 = 0.5.
  const float step = (w + static_cast<float>(e) - 1.0f) / (static_cast<float>(m_size) + w - 1.0f);
  // The remainder of a negative k is negative, hence the second fold: with e = 4, k = -1 gives -1,
  // then 3.
  auto at = [&](long k) { return s[static_cast<size_t>(((k % e) + e) % e)]; };
  auto clamped = [&](long k) { return s[static_cast<size_t>(std::clamp(k, 0L, e - 1))]; };
  float p = 0;
  for (int k = 1; k < m_size; ++k) {
    p += step;
    const long i = static_cast<long>(p);
    const float f = p - static_cast<float>(i);
    float value;
    if (m_mode == 0) {
      value = at(static_cast<long>(p + 0.5f));
    } else if (m_mode == 1) {
      const float a = at(i), b = at(i + 1);
      value = a + (b - a) * f;
    } else {
      float y0, y1, y2, y3;
      if (m_wrap) {
        y0 = at(i - 1), y1 = at(i), y2 = at(i + 1), y3 = at(i + 2);
      } else {
        y0 = clamped(i - 1), y1 = clamped(i), y2 = clamped(i + 1), y3 = clamped(i + 2);
      }
      // The cubic gives y1 at f = 0 and y2 at f = 1; y0 and y3 only shape the slopes.
      value = y1 + f * ((y2 - y0) / 2 + f * (2 * y2 + y0 - (5 * y1 + y3) / 2 + f * (3 * (y1 - y2) - y0 + y3) / 2));
    }
    m_result[static_cast<size_t>(k)] = value;
  }
  return true;
}

void CInstFloatArrayResample::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  switch (inIndex) {
    case 0: break;
    case 1:
      if (PulledSize(GetInput(1), triggerId) == m_size) return;
      break;
    case 2:
      if (PulledMode(GetInput(2), triggerId) == m_mode) return;
      break;
    case 3:
      if (PulledWrap(GetInput(3), triggerId) == m_wrap) return;
      break;
    default: return;
  }
  if (Compute(triggerId))
    if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

wb::FloatArray* CInstFloatArrayResample::R2L_GetFloatArray(DWORD, WORD) { return &m_result; }

void CInstFloatArrayResample::AfterLoad() { Compute(NewTriggerId()); }
