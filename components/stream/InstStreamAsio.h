// The ASIO stream components: the schematic plays through the process's ASIO host
// (engine/AsioHost.h; on Linux a JACK server) in the editing environment and in an exported
// program. Both are single-choice option selectors whose options are the ASIO drivers; choosing
// one on either opens it for the engine (engine/DeviceStreams.h) and both then show it. Their
// channel pins follow the open driver's channels (Mono, named after them); pins beyond them that
// are still linked stay as Template pins "*not applicable", unlinked ones are kept aside for
// reuse (and come back when an undo gives a link back to one). The saved record holds the pin
// count, so that saved links find their pins before a driver is open. In a plug-in nothing starts and they only keep their selection.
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

// What the ASIO input and output share, on the option selector each is built on (`Base`): the
// driver options, joining and leaving the engine's ASIO streams, showing the driver the engine
// has open, the body as tall as the channel pins, the round control-panel button below the
// options, and the pin count in the saved record. The input's channel pins are its outputs, the
// output's its inputs.
template <class Base>
class CAsioStreamSelector : public Base {
 public:
  static constexpr int kChannels = 32;
  static constexpr int kChannelFrames = 32768;

  CAsioStreamSelector(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool input);

  // Matches the channel pins to the open driver's channels.
  virtual void UpdateChannelConnectors() = 0;

  // --- the option selector ---
  CString GetEmptyText() override { return "<no devices>"; }
  int GetHeight() override;

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void SaveData(CArchive& ar) override;
  // The round control-panel button after the options; a click on it (while a driver is chosen)
  // opens the driver's control panel, other clicks go to the options.
  void DrawContents(Gdiplus::Graphics* g, Gdiplus::PointF position, float zoom) override;
  void OnMouse(CGuiMouseEvent* event) override;
  CMousePositionInfo* GetItemAt(Gdiplus::PointF point) override;

 protected:
  // The component as the engine's ASIO slot of its kind holds it, and taking that slot.
  virtual IDeviceStreamComponent* AsStream() = 0;
  virtual void JoinStreams(wb::DeviceStreamComponents& streams) = 0;
  // After the driver's control panel closed.
  virtual void AfterControlPanel() = 0;
  // The end of construction: takes the slot and shows the engine's open driver, then joins the
  // parent's lists.
  void JoinEngine();
  // Selects the driver's option and matches the pins to it.
  void ShowDriver(int index);
  // Registering: takes the slot and starts the chosen driver; true when one is chosen.
  bool JoinAsio();
  // Unregistering: false when the slot holds another component; else stops the driver unless the
  // other kind has one chosen, and gives the slot up (with the output's processing).
  bool LeaveAsio(const IAudioOutputProcessing* processing);

 private:
  int GetChannelPinCount() const;
  Gdiplus::RectF ButtonSquare();

  bool m_input;
};

class CInstStreamAsioIn : public CAsioStreamSelector<CInstOptionSelector>, public IAsioInputComponent {
 public:
  CInstStreamAsioIn(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamAsioIn() override;

  static CString CodeText(int target);

  // --- the option selector ---
  void SelectOption(int index, bool notify) override;
  void DeselectOption(int index) override;

  // --- IAsioInputComponent ---
  int GetSelectedDeviceIndex() override { return GetFirstSelected(); }
  void ShowDeviceSelected(int index) override { ShowDriver(index); }
  void ClearDeviceSelection() override;
  void ReadDriverBuffers(const float* const* channels, int samples, int channelCount) override;

  // Matches the channel outputs to the open driver's inputs.
  void UpdateChannelConnectors() override;

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;
  // Matches the outputs to the open driver again; a link given back to an output kept aside
  // brings it back even when no driver is chosen now.
  void AdaptOutputTypes(int) override;
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;

  const std::vector<CConnectorOut*>& GetSpareOutputs() const { return m_spare; }
  int GetBufferSize() const { return m_bufferSize; }

 protected:
  IDeviceStreamComponent* AsStream() override { return this; }
  void JoinStreams(wb::DeviceStreamComponents& streams) override { streams.asioInput = this; }
  void AfterControlPanel() override;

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

class CInstStreamAsioOut : public CAsioStreamSelector<CInstDeviceStreamOut> {
 public:
  CInstStreamAsioOut(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamAsioOut() override;

  // --- IDeviceStreamComponent ---
  int GetSelectedDeviceIndex() override { return GetFirstSelected(); }
  void ShowDeviceSelected(int index) override { ShowDriver(index); }

  // Matches the channel inputs to the open driver's outputs.
  void UpdateChannelConnectors() override;
  // A link given back to an input kept aside (the undo of a Delete after a driver with fewer
  // channels was chosen) brings the input back, as a linked input beyond the driver's channels.
  void AdaptInputTypes(int inputIndex) override;

  // --- IAudioOutputProcessing ---
  void GenerateCode(DWORD passId) override;
  void Rebuild() override;
  void StoreOutputs(int index, int channels) override;
  int GetChannelCount() const override { return std::min(GetInputCount(), kChannels); }
  const float* GetRenderBuffer(int channel) const override;

  // --- CInst ---
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;

  const std::vector<CConnectorIn*>& GetSpareInputs() const { return m_spare; }

 protected:
  IDeviceStreamComponent* AsStream() override { return this; }
  void JoinStreams(wb::DeviceStreamComponents& streams) override {
    streams.asioOutput = this;
    streams.asioOutputProcessing = this;
  }
  // After the driver's control panel the driver starts again.
  void AfterControlPanel() override;
  // The engine's ASIO output, and the channel inputs matched to the driver it opened.
  void StartDevice() override;
  void StopDevice() override;

 private:
  float* m_channelPointers[kChannels] = {};
  std::vector<float> m_samples = std::vector<float>(static_cast<size_t>(kChannels) * kChannelFrames, 0.0f);
  std::vector<CConnectorIn*> m_spare;
};
