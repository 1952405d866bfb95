// The voice-initialisation context of a poly section.
#include "model/VoiceInitContext.h"

#include <algorithm>

#include "code/CodeVar.h"
#include "model/Connector.h"

CVoiceInitContext::CVoiceInitContext() {
  m_envelopes.reserve(16);
  m_variables.reserve(1024);
  m_scalarOutputs.reserve(1024);
}

// Clearing a vector keeps its capacity, so the space reserved in the constructor serves the next
// pass too. The lists hold plain pointers; nothing they point at is deleted.
void CVoiceInitContext::Reset() {
  m_envelopes.clear();
  m_variables.clear();
  m_scalarOutputs.clear();
  passId = 0xFFFFFFFFu;
  owner = nullptr;
  active = false;
  selectedRoutesOnly = false;
}

// True tells the caller that the context is active, not that the envelope was new: a second
// registration also returns true and leaves the list as it is.
bool CVoiceInitContext::AddEnvelope(IVoiceEnvelope* envelope) {
  if (!active) return false;
  if (std::find(m_envelopes.begin(), m_envelopes.end(), envelope) == m_envelopes.end())
    m_envelopes.push_back(envelope);
  return true;
}

// Unlike AddEnvelope this does not look at active. Null and repeated variables are ignored, so
// each is written once per voice, in order of first registration.
void CVoiceInitContext::AddVariable(CVar* var) {
  if (var && std::find(m_variables.begin(), m_variables.end(), var) == m_variables.end()) m_variables.push_back(var);
}

void CVoiceInitContext::AddScalarOutput(CConnectorOut* output) {
  if (output && std::find(m_scalarOutputs.begin(), m_scalarOutputs.end(), output) == m_scalarOutputs.end())
    m_scalarOutputs.push_back(output);
}

// Variables without an owner contribute nothing; the set is ordered by pointer, not by
// registration.
std::set<CCompiledCode*> CVoiceInitContext::CollectCodeObjects() const {
  std::set<CCompiledCode*> objects;
  for (CVar* var : m_variables)
    if (var->GetOwner()) objects.insert(var->GetOwner());
  return objects;
}

void CVoiceInitContext::BroadcastScalarOutputs(BYTE* block) const {
  for (CConnectorOut* output : m_scalarOutputs) output->BroadcastValueToBlock(block, true);
}

void CVoiceInitContext::InitVoiceLane(DWORD triggerId, BYTE* block, int lane) const {
  for (CVar* var : m_variables) var->WriteLane(triggerId, block, lane);
}

void CVoiceInitContext::InitVoice(DWORD triggerId, BYTE* block) const {
  for (CVar* var : m_variables) var->WriteValue(triggerId, block);
}
