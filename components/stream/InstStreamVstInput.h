// CInstStreamVstInput: the host audio input (TypeIds::StreamVstInput). The engine makes it in its root module
// when it links a schematic to the host, and gives it one Mono output per host input channel,
// each linked to an input of the top module. Its compiled code reads, once per sample, one float
// of every host channel straight from the host's buffers and stores it into the four lanes of that
// channel's output value in the data block; nothing is copied at block start.
//
// The code binds five host pointers to the component's own fields: the channel count, the current
// and end index of the block, the host's channel array (null: no input this block) and the table
// of the outputs' data-block offsets. PrepareHostInput sets them at the start of every processing
// call, under the global engine mutex. At most 64 channels are read.
#pragma once

#include "components/stream/InstStreamBase.h"
#include "engine/HostComponents.h"

class CInstStreamVstInput : public CInstStreamBase, public IHostAudioInput {
 public:
  static constexpr int kMaxChannels = kMaxHostAudioChannels;

  CInstStreamVstInput(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamVstInput() override;

  void Unregister(CInst* component) override;
  void Register(CInst* component) override;

  // --- IHostAudioInput ---
  CInst* GetComponent() override { return this; }
  CConnectorOut* AddChannelOutput() override;
  // The block's state: channel count = the smallest of the outputs, 64 and the output offsets of
  // the last allocation; their offsets; the host's channel array (float samples, may be null);
  // the range [first, first + count).
  void PrepareHostInput(const float* const* channels, int first, int count) override;

  // The per-sample code's text (the same for every instance; cached under the class name).
  static CString CodeText(int target);

  // Inspection.
  int GetChannelCount() const { return m_channelCount; }
  int GetCurrentIndex() const { return m_currentIndex; }
  int GetEndIndex() const { return m_endIndex; }

 private:
  int m_channelCount = 0;
  int m_currentIndex = 0;
  int m_endIndex = 0;
  const float* const* m_hostBuffers = nullptr;
  int m_offsets[kMaxChannels] = {};
};
