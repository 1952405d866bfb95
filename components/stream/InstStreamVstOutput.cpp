// The host audio output: registration, relinks, channel pointers and the store into the host's
// buffers.
#include "components/stream/InstStreamVstOutput.h"

#include <algorithm>

#include "catalogue/ConnectorTypes.h"
#include "engine/AudioRoad.h"
#include "engine/EnginePhases.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include "model/Connector.h"
#include "platform/Debug.h"

CInstStreamVstOutput::CInstStreamVstOutput(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  if (m_synth) AudioRoadOf(*m_synth).SetHostAudioOutput(this);
}

CInstStreamVstOutput::~CInstStreamVstOutput() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_synth && !PhasesOf(*m_synth).IsClosing()) AudioRoadOf(*m_synth).ForgetHostAudioOutput(this);
  // The interface's destructor frees the main sound process and the code buffers; nothing may
  // render through this component from here on.
  m_codeReady = false;
  m_hostBuffers = nullptr;
}

void CInstStreamVstOutput::Unregister(CInst*) {
  if (m_synth) AudioRoadOf(*m_synth).ForgetHostAudioOutput(this);
}

void CInstStreamVstOutput::Register(CInst*) {
  if (m_synth) AudioRoadOf(*m_synth).SetHostAudioOutput(this);
}

CConnectorIn* CInstStreamVstOutput::AddChannelInput() {
  if (!m_synth) return nullptr;
  CConnectorIn* input = AddInput(ConnectorTypes::Mono, 0, 0);
  if (GetInputCount() == kMaxHostAudioChannels + 1)
    wb::LogOnce("host-audio-output-channels",
                "Host audio output: more than 64 host output channels; channels after the 64th are not written\n");
  return input;
}

int CInstStreamVstOutput::GetChannelCount() const { return std::min(GetInputCount(), kMaxHostAudioChannels); }

void CInstStreamVstOutput::L2R_ReLink(DWORD passId, WORD) {
  if (!m_synth || AudioRoadOf(*m_synth).IsRebuildSuspended() || passId == m_lastRelinkPass) return;
  m_lastRelinkPass = passId;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  GenerateCode(passId);
  RunInitCode();
}

void CInstStreamVstOutput::L2R_ReLink2(DWORD, WORD inIndex) {
  if (CConnectorIn* input = GetInput(inIndex)) input->R2L_SetInOutType(NewTriggerId(), ConnectorTypes::Mono);
}

void CInstStreamVstOutput::GenerateCode(DWORD passId) {
  IAudioOutputProcessing::GenerateCode(passId);
  if (!m_mainSoundProcess) return;
  BYTE* block = m_mainSoundProcess->GetDataBlock();
  const int size = m_mainSoundProcess->GetDataSize();
  m_channelPointers.assign(static_cast<size_t>(GetInputCount()), nullptr);
  for (int i = 0; i < GetInputCount(); ++i) {
    const int offset = GetInput(i)->GetOffset(passId);
    // An offset outside the block (none, or one of an older layout) gives no pointer.
    if (block && offset >= 0 && offset <= size - 4)
      m_channelPointers[static_cast<size_t>(i)] = reinterpret_cast<float*>(block + offset);
  }
}

void CInstStreamVstOutput::SetHostBuffers(void* const* outputs, bool replace, bool doublePrecision) {
  m_hostBuffers = outputs;
  m_replace = replace;
  m_doublePrecision = doublePrecision;
}

// A channel without a pointer (none, or an input added since the code was linked) contributes
// 0.0: silence when replacing, nothing when adding.
void CInstStreamVstOutput::StoreOutputs(int index, int channels) {
  if (!m_hostBuffers) return;
  const int pointers = static_cast<int>(m_channelPointers.size());
  const int limit = std::min(channels, kMaxHostAudioChannels);
  for (int c = 0; c < limit; ++c) {
    void* buffer = m_hostBuffers[c];
    if (!buffer) continue;
    const float* source = c < pointers ? m_channelPointers[static_cast<size_t>(c)] : nullptr;
    const float value = source ? *source : 0.0f;
    if (m_doublePrecision) {
      double* out = static_cast<double*>(buffer) + index;
      *out = m_replace ? value : *out + value;
    } else {
      float* out = static_cast<float*>(buffer) + index;
      *out = m_replace ? value : *out + value;
    }
  }
}

// A run stores as StoreOutputs does when it replaces floats in a buffer for every channel.
bool CInstStreamVstOutput::GetRunStores(int channels, const float** sources, float** destinations) {
  static const float kSilence = 0.0f;
  if (!m_hostBuffers || !m_replace || m_doublePrecision || channels > kMaxHostAudioChannels) return false;
  const int pointers = static_cast<int>(m_channelPointers.size());
  for (int c = 0; c < channels; ++c) {
    if (!m_hostBuffers[c]) return false;
    const float* source = c < pointers ? m_channelPointers[static_cast<size_t>(c)] : nullptr;
    sources[c] = source ? source : &kSilence;
    destinations[c] = static_cast<float*>(m_hostBuffers[c]);
  }
  return true;
}
