// The auxiliary-channel component.
#include "components/host/InstVst3AuxChannels.h"

#include <algorithm>

#include "model/Connector.h"

CInstVst3AuxChannels::CInstVst3AuxChannels(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  QueueForAfterLoad();
}

int CInstVst3AuxChannels::PullCount(int input, DWORD triggerId) {
  CConnectorIn* connector = GetInput(input);
  const int count = connector ? connector->GetInt(triggerId) : 0;
  // Keeps the count within 0 to 64, so -3 becomes 0 and 100 becomes 64. The callers cast it to
  // size_t, where a negative number would turn into a huge list size.
  return std::clamp(count, 0, kMaxAuxChannels);
}

int CInstVst3AuxChannels::GetAuxInputCount() { return PullCount(0, NewTriggerId()); }
int CInstVst3AuxChannels::GetAuxOutputCount() { return PullCount(1, NewTriggerId()); }

void CInstVst3AuxChannels::AfterLoad() {
  const DWORD id = NewTriggerId();
  // Resizing keeps the entries already there and starts added ones at 0. Both lists get their size
  // before either output sends, so a reader woken by output 0 can pull output 1 as well.
  m_inputActive.resize(static_cast<size_t>(PullCount(0, id)), 0);
  m_outputActive.resize(static_cast<size_t>(PullCount(1, id)), 0);
  for (int i = 0; i < 2; ++i)
    if (CConnectorOut* output = GetOutput(i)) output->SendTrigger(id);
}

void CInstVst3AuxChannels::L2R_TriggerId(DWORD triggerId, WORD inIndex) {
  if (inIndex > 1) return;
  std::vector<int>& list = inIndex == 1 ? m_outputActive : m_inputActive;
  list.resize(static_cast<size_t>(PullCount(inIndex, triggerId)), 0);
  if (CConnectorOut* output = GetOutput(inIndex)) output->SendTrigger(triggerId);
}

wb::IntArray* CInstVst3AuxChannels::R2L_GetIntArray(DWORD, WORD outIndex) {
  // Gives the address of the member itself, so a later resize or SetBusActive changes what the
  // holder of the pointer sees.
  if (outIndex == 0) return &m_inputActive;
  if (outIndex == 1) return &m_outputActive;
  return nullptr;
}

void CInstVst3AuxChannels::SetBusActive(bool outputSide, int channel, bool active) {
  std::vector<int>& list = outputSide ? m_outputActive : m_inputActive;
  // Until AfterLoad or an input trigger has sized the list it is empty, and an activation that
  // comes earlier is dropped.
  if (channel < 0 || channel >= static_cast<int>(list.size())) return;
  list[static_cast<size_t>(channel)] = active ? 1 : 0;
  if (CConnectorOut* output = GetOutput(outputSide ? 1 : 0)) output->SendTrigger(NewTriggerId());
}
