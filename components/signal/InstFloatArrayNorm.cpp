// The float-array normaliser.
#include "components/signal/InstFloatArrayNorm.h"

#include <algorithm>
#include <cmath>

#include "components/signal/InstFloatArraySpectral.h"
#include "model/Connector.h"
#include "platform/Archive.h"

// Scales an array to a peak magnitude of 1 and stores the result for later pulls, which compute
// nothing. A trigger computes once per id and is then sent on. After a load the result comes from
// the archive or, for old files, from AfterLoad, which computes without sending a trigger.
void CInstFloatArrayNorm::Compute(DWORD triggerId) {
  m_result.clear();
  CConnectorIn* input = GetInput(0);
  const wb::FloatArray* values = input ? input->GetFloatArray(triggerId) : nullptr;
  if (!values || values->empty()) return;
  const wb::FloatArray source = *values;
  m_result.assign(source.size(), 0.0f);
  const auto [low, high] = std::minmax_element(source.begin(), source.end());
  // Both ends count, since the peak may be negative: {-4, 2} has peak 4 and becomes {-1, 0.5}.
  const float peak = std::max(std::fabs(*high), std::fabs(*low));
  // The result already holds zeros; going on would divide by zero.
  if (peak == 0) return;
  const float scale = 1.0f / peak;
  for (size_t k = 0; k < source.size(); ++k) m_result[k] = source[k] * scale;
}

void CInstFloatArrayNorm::L2R_TriggerId(DWORD triggerId, WORD) {
  if (triggerId == m_lastTriggerId) return;
  // Set before Compute, so the same id arriving again during the pull or the send stops at the
  // check above.
  m_lastTriggerId = triggerId;
  Compute(triggerId);
  if (CConnectorOut* output = GetOutput(0)) output->SendTrigger(triggerId);
}

wb::FloatArray* CInstFloatArrayNorm::R2L_GetFloatArray(DWORD, WORD) { return &m_result; }

void CInstFloatArrayNorm::AfterLoad() {
  if (!m_recomputeAfterLoad) return;
  m_recomputeAfterLoad = false;
  Compute(NewTriggerId());
}

void CInstFloatArrayNorm::LoadData(CArchive& ar, int fileVersion) {
  if (fileVersion <= 101) {
    m_recomputeAfterLoad = true;
    return;
  }
  wb::ReadSavedFloatArray(ar, m_result);
}

void CInstFloatArrayNorm::SaveData(CArchive& ar) { wb::WriteSavedFloatArray(ar, m_result); }
