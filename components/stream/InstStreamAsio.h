// The ASIO stream components: the schematic plays through the process's ASIO host
// (engine/AsioHost.h; on Linux a JACK server) in the editing environment and in an exported
// program. Both are single-choice option selectors whose options are the ASIO drivers; choosing
// one on either opens it for the engine (engine/DeviceStreams.h) and both then show it. Their
// channel pins follow the open driver's channels (Mono, named after them); pins beyond them that
// are still linked stay as Template pins "*not applicable", unlinked ones are kept aside for
// reuse. The saved record holds the pin count, so that saved links find their pins before a
// driver is open. In a plug-in nothing starts and they only keep their selection.
//
// CInstStreamAsioIn (TypeIds::StreamAsioIn): each block the engine hands it the driver's input
// channels (at most 32, blocks of at most 32768 samples); its code copies sample number (read
// position) of every channel into all four lanes of that channel's output, one per call; outputs
// beyond the 32nd read a silent variable of the code.
//
// CInstStreamAsioOut (TypeIds::StreamAsioOut): carries the engine's audio output while ASIO runs:
// after each sample every channel input's value (at most 32 channels) is stored limited to
// [-1, 1] (not-a-number as 1) into its channel's buffer, which the engine copies to the driver.
// Output 0 is the status text (the crash report, "No audio code compiled", or the listing).
//
// Both draw a round control-panel button below their options (at the left with the input's
// narrow margin, at the right for the output), in the active colours while a driver is chosen.
#pragma once

#include <vector>

#include "components/logic/InstOptionSelector.h"
#include "components/stream/DeviceSourceCode.h"
#include "components/stream/DeviceStreamCommon.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/DeviceStreams.h"

class CInstStreamAsioIn : public CInstOptionSelector, public IAsioInputComponent {
 public:
  static constexpr int kChannels = 32;
  static constexpr int kChannelFrames = 32768;

  CInstStreamAsioIn(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamAsioIn() override;

  static CString CodeText(int target);

  // --- the option selector ---
  void SelectOption(int index, bool notify) override;
  void DeselectOption(int index) override;
  CString GetEmptyText() override { return "<no devices>"; }
  int GetHeight() override;

  // --- IAsioInputComponent ---
  int GetSelectedDeviceIndex() override { return GetFirstSelected(); }
  void ShowDeviceSelected(int index) override;
  void ClearDeviceSelection() override;
  void ReadDriverBuffers(const float* const* channels, int samples, int channelCount) override;

  // Matches the channel outputs to the open driver's inputs.
  void UpdateChannelConnectors();

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  void AdaptOutputTypes(int) override;
  // The round control-panel button after the options; a click on it (while a driver is chosen)
  // opens the driver's control panel, other clicks go to the options.
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  void OnMouse(CGuiMouseEvent* event) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;

  const std::vector<CConnectorOut*>& GetSpareOutputs() const { return m_spare; }
  int GetBufferSize() const { return m_bufferSize; }

 private:
  CDeviceSourceCode m_code;
  std::vector<CConnectorOut*> m_spare;
  int m_outsOffset = 0;
  int m_silenceOffset = 0;
  int m_outputsByteSize = 32;
  int m_bufferSize = 512;
  std::vector<float> m_buffer = std::vector<float>(static_cast<size_t>(kChannels) * kChannelFrames, 0.0f);
  int m_readPosition = 0;
};

class CInstStreamAsioOut : public CInstDeviceStreamOut {
 public:
  static constexpr int kChannels = 32;
  static constexpr int kChannelFrames = 32768;

  CInstStreamAsioOut(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamAsioOut() override;

  // --- the option selector ---
  void SelectOption(int index, bool notify) override;
  void DeselectOption(int index) override;
  CString GetEmptyText() override { return "<no devices>"; }
  int GetHeight() override;

  // --- IDeviceStreamComponent ---
  int GetSelectedDeviceIndex() override { return GetFirstSelected(); }
  void ShowDeviceSelected(int index) override;
  void ClearDeviceSelection() override;
  void ShowCrashReport() override;

  // Matches the channel inputs to the open driver's outputs.
  void UpdateChannelConnectors();

  // --- IAudioOutputProcessing ---
  void GenerateCode(DWORD passId) override;
  void Rebuild() override;
  void StoreOutputs(int index, int channels) override;
  int GetChannelCount() const override { return std::min(GetInputCount(), kChannels); }
  const float* GetRenderBuffer(int channel) const override;

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  // The control-panel button as for the input; after its panel the driver starts again.
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  void OnMouse(CGuiMouseEvent* event) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;

  const std::vector<CConnectorIn*>& GetSpareInputs() const { return m_spare; }

 private:
  float* m_channelPointers[kChannels] = {};
  std::vector<float> m_samples = std::vector<float>(static_cast<size_t>(kChannels) * kChannelFrames, 0.0f);
  std::vector<CConnectorIn*> m_spare;
};
