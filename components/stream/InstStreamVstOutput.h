// CInstStreamVstOutput: the host audio output (TypeIds::StreamVstOutput), the end of the stream graph in the
// plug-in. The engine makes it in its root module when it links a schematic to the host and gives
// it one Mono input per host output channel, each linked from an output of the top module. It
// carries IAudioOutputProcessing: it owns the engine's main sound process, links the schematic's
// per-sample code and, after each sample, writes (or adds) lane 0 of every input's value into the
// host's buffers. Channel i of the host's array belongs to input i; host channels beyond the
// inputs are not touched, and inputs beyond the 64th write nothing (the host's arrays hold 64
// channels at most).
#pragma once

#include <vector>

#include "engine/HostComponents.h"
#include "model/Inst.h"

class CInstStreamVstOutput : public CInst, public IHostAudioOutput {
 public:
  CInstStreamVstOutput(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamVstOutput() override;

  void Unregister(CInst* component) override;
  void Register(CInst* component) override;
  // Unless suspended or already done for the pass id: the code is linked again and its init code
  // runs, under the global engine mutex.
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  // The source feeding the input settles on a mono stream.
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD, WORD) override { return true; }

  // --- IHostAudioOutput ---
  // Appends one Mono input (the next channel) and returns it; null without an engine.
  CConnectorIn* AddChannelInput() override;
  CInst* GetComponent() override { return this; }
  // The shared linking, then one channel pointer per input (null where the input has no offset).
  void GenerateCode(DWORD passId) override;
  void StoreOutputs(int index, int channels) override;
  bool GetRunStores(int channels, const float** sources, float** destinations) override;
  void SetHostBuffers(void* const* outputs, bool replace, bool doublePrecision) override;
  // The inputs, 64 at most.
  int GetChannelCount() const override;

  const std::vector<float*>& GetChannelPointers() const { return m_channelPointers; }

 private:
  std::vector<float*> m_channelPointers;
  DWORD m_lastRelinkPass = 0xFFFFFFFFu;
  bool m_replace = true;
  bool m_doublePrecision = false;
  void* const* m_hostBuffers = nullptr;
};
