// Test-only stream components: a stream component whose code is a given assembler text, and an
// audio output that stores lane 0 of each input into float buffers, as the host output stores
// into the host's buffers. Both have no descriptor (type ids above 1199) and make their own pins.
#pragma once

#include <cstring>
#include <vector>

#include "catalogue/ConnectorTypes.h"
#include "components/stream/InstStreamBase.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/AudioRoad.h"
#include "engine/MonoSoundProcess.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "tests/support/TestKinds.h"

namespace wbtest {

// Code from an assembler text, cached under the text; pins of the given types.
class CTestStream : public CInstStreamBase {
 public:
  CTestStream(CInstCustom* parent, const char* text, std::vector<int> inputTypes = {},
              std::vector<int> outputTypes = {ConnectorTypes::Stream})
      : CInstStreamBase(kTestTypeId, parent, Gdiplus::PointF(0, 0)) {
    for (int t : outputTypes) AddOutput(t, 4, 2 * GetOutputCount() + 1);
    for (int t : inputTypes) AddInput(t, 0, 2 * GetInputCount() + 1);
    const CString key = CString("CTestStream:") + text;
    if (!UseCachedCode(key)) CompileCode(key, text);
  }
};

// An audio output with `channels` Mono inputs. It registers as the engine's host output.
class CTestOutput : public CInstStreamBase, public IAudioOutputProcessing {
 public:
  CTestOutput(CInstCustom* parent, int channels) : CInstStreamBase(kTestTypeId, parent, Gdiplus::PointF(0, 0)) {
    for (int c = 0; c < channels; ++c) AddInput(ConnectorTypes::Mono, 0, 2 * c + 1);
    if (m_synth) AudioRoadOf(*m_synth).SetHostAudioOutput(this);
  }
  ~CTestOutput() override {
    if (m_synth && !m_synth->Phases().IsClosing()) AudioRoadOf(*m_synth).SetHostAudioOutput(nullptr);
  }

  CInst* GetComponent() override { return this; }
  // An audio output: the streams that reach it are active (poly sections end here too).
  bool L2R_StreamIsActive(DWORD, WORD) override { return true; }
  int GetChannelCount() const override { return GetInputCount(); }
  void SetHostBuffers(void* const* outputs, bool replace, bool) override {
    m_buffers = outputs;
    m_replace = replace;
  }
  // The base links the code; then each channel reads its input's offset in the data block.
  void GenerateCode(DWORD passId) override {
    IAudioOutputProcessing::GenerateCode(passId);
    m_channelOffsets.clear();
    for (int c = 0; c < GetInputCount(); ++c) m_channelOffsets.push_back(GetInput(c)->GetOffset(passId));
  }
  bool GetRunStores(int channels, const float** sources, float** destinations) override {
    if (!m_buffers || !m_replace || !m_mainSoundProcess || channels > static_cast<int>(m_channelOffsets.size()))
      return false;
    const BYTE* block = m_mainSoundProcess->GetDataBlock();
    for (int c = 0; c < channels; ++c) {
      if (!m_buffers[c]) return false;
      sources[c] = reinterpret_cast<const float*>(block + m_channelOffsets[c]);
      destinations[c] = static_cast<float*>(m_buffers[c]);
    }
    return true;
  }
  void StoreOutputs(int index, int channels) override {
    if (!m_buffers || !m_mainSoundProcess) return;
    const BYTE* block = m_mainSoundProcess->GetDataBlock();
    for (int c = 0; c < channels && c < static_cast<int>(m_channelOffsets.size()); ++c) {
      float value;
      std::memcpy(&value, block + m_channelOffsets[c], 4);
      float* out = static_cast<float*>(m_buffers[c]) + index;
      *out = m_replace ? value : *out + value;
    }
  }

 private:
  void* const* m_buffers = nullptr;
  bool m_replace = true;
  std::vector<int> m_channelOffsets;
};

}  // namespace wbtest
