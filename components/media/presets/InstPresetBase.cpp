// What the preset parameter components share.
#include "components/media/presets/InstPresetBase.h"

#include "engine/Synth.h"
#include "model/Connector.h"
#include "platform/Archive.h"

CInstPresetBase::CInstPresetBase(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {}

int CInstPresetBase::GetHostParameterIndex(int i) {
  if (m_firstHostIndex < 0) return -1;
  if (i < 0 || i >= GetParameterCount()) return m_firstHostIndex;
  return m_firstHostIndex + i;
}

int CInstPresetBase::GetElementOfHostParameter(int hostIndex) {
  if (m_firstHostIndex < 0) return -1;
  int element = hostIndex - m_firstHostIndex;
  const int count = GetParameterCount();
  if (element >= count) element = count - 1;
  return element < 0 ? -1 : element;
}

void CInstPresetBase::L2R_GetPresetInsts(wb::InstList* list, WORD) {
  if (list && IsStoredInPresets()) list->push_back(this);
}

void CInstPresetBase::L2R_SetLock(DWORD, bool locked, WORD) { m_locked = locked; }

bool CInstPresetBase::RecallTriggers() const { return m_synth && m_synth->GetQuietCount() == 0; }

void CInstPresetBase::SendAutomation(int hostIndex, float value) {
  if (CConnectorIn* preset = GetInput(0)) preset->R2L_PresetFloatAutomation(static_cast<DWORD>(hostIndex), value);
}

void CInstPresetBase::SendAutomationRecording(int hostIndex, bool editing) {
  if (CConnectorIn* preset = GetInput(0))
    preset->R2L_PresetFloatAutomationRecording(static_cast<DWORD>(hostIndex), editing);
}

float CInstPresetBase::LoadOrder(CArchive& ar, int fileVersion) {
  if (fileVersion < 147) {
    int order = 0;
    ar >> order;
    return static_cast<float>(order);
  }
  float order = 0.0f;
  ar >> order;
  return order;
}

bool CInstPresetBase::InputBool(int i, bool unlinked, DWORD triggerId) {
  CConnectorIn* input = GetInput(i);
  if (!input || !input->HasLinks()) return unlinked;
  return input->GetBoolean(triggerId);
}

CString CInstPresetBase::InputString(int i, DWORD triggerId) {
  CConnectorIn* input = GetInput(i);
  return input ? input->GetString(triggerId) : CString();
}

float CInstPresetBase::InputFloat(int i, DWORD triggerId) {
  CConnectorIn* input = GetInput(i);
  return input ? input->GetFloat(triggerId) : 0.0f;
}

void CInstPresetBase::Trigger(int output) {
  if (CConnectorOut* out = GetOutput(output)) out->SendTrigger(NewTriggerId());
}
