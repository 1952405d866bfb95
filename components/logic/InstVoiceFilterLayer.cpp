// The voice filter layer.
#include "components/logic/InstVoiceFilterLayer.h"

#include <algorithm>

#include "model/Connector.h"

namespace {
// Where the copy of input i (1 to 5) is kept.
int SlotOf(int input) {
  // Inputs count from 1, so index 0 is only a filler. Inputs 1 to 4 share slots 0 to 3, with input
  // 1 in slot 1 and input 2 in slot 0.
  static const int kSlots[6] = {-1, 1, 0, 3, 2, 4};
  return input >= 1 && input <= 5 ? kSlots[input] : -1;
}
}  // namespace

void CInstVoiceFilterLayer::AfterLoad() {
  const DWORD id = NewTriggerId();
  for (WORD i = 1; i <= 5; ++i) L2R_TriggerId(id, i);
}

void CInstVoiceFilterLayer::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  const int slot = SlotOf(inIndex);
  if (slot < 0) return;
  CConnectorIn* input = GetInput(inIndex);
  wb::IntArray* array = input ? input->GetIntArray(triggerId) : nullptr;
  m_arrays[slot] = array ? *array : wb::IntArray();
  // The maximum is rebuilt from all four stored copies, so it can also shrink. Lengths 3, 0, 7 and
  // 2 give 7; input 5 leaves it alone.
  if (inIndex <= 4) {
    m_count = 0;
    for (int k = 0; k < 4; ++k) m_count = std::max(m_count, static_cast<int>(m_arrays[k].size()));
  }
}

// The event and its kind pass through unchanged.
int CInstVoiceFilterLayer::L2R_Voices(DWORD passId, CVoiceEvent* event, int kind, WORD) {
  CConnectorOut* output = GetOutput(0);
  return output ? output->L2R_Voices(passId, event, kind) : 0;
}

void CInstVoiceFilterLayer::R2L_VoiceGetIds(DWORD passId, wb::VoiceIdList* ids, WORD) {
  if (CConnectorIn* input = GetInput(0)) input->R2L_VoiceGetIds(passId, ids);
}

const wb::IntArray& CInstVoiceFilterLayer::GetArray(int input) const {
  // Static, because a reference to it is returned and must outlive the call.
  static const wb::IntArray kNone;
  const int slot = SlotOf(input);
  return slot >= 0 ? m_arrays[slot] : kNone;
}
