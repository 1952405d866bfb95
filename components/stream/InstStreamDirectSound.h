// The DirectSound stream components: the schematic's own full-duplex stereo stream on the
// DirectSound layer (engine/DirectSound.h), in the editing environment and in an exported
// program. Each is a single-choice option selector whose options are the layer's devices of its
// direction; each chooses its own device, and the engine opens one stream for both choices
// (engine/DeviceStreams.h). In a plug-in the engine starts nothing and they only keep their
// selection.
//
// CInstStreamDirectSoundIn (TypeIds::StreamDirectSoundIn, also made for the older id 500):
// outputs 0 and 1 are the left and right samples of the capture side. The engine hands it each
// 16-bit block (ReadDeviceBlock); its code copies one frame per sample into all four lanes of
// both outputs and wraps its read position within its 16384-float buffer.
//
// CInstStreamDirectSoundOut (TypeIds::StreamDirectSoundOut, also made for the older id 487):
// carries the engine's audio output while it is the DirectSound output: inputs 0 and 1 (left,
// right) are stored after each sample, limited to [-1, 1] (not-a-number as 1), and the engine
// writes them to the stream as 16-bit samples truncated toward zero. Output 0 is the status text
// (the crash report, "No audio code compiled", or the listing of the linked code).
//
// A component made with an older id reads no record: it selects its first device instead (the
// output only while the setting "ADV Allow Start Audio" is on), and is saved under its own id.
#pragma once

#include <vector>

#include "components/logic/InstOptionSelector.h"
#include "components/stream/DeviceSourceCode.h"
#include "components/stream/DeviceStreamCommon.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/DeviceStreams.h"

class CInstStreamDirectSoundIn : public CInstOptionSelector, public IDirectSoundInputComponent {
 public:
  static constexpr int kBufferFloats = 16384;

  CInstStreamDirectSoundIn(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamDirectSoundIn() override;

  static CString CodeText(int target);

  // --- the option selector ---
  void SelectOption(int index, bool notify) override;
  void DeselectOption(int index) override;
  CString GetEmptyText() override { return "<no devices>"; }
  int GetHeight() override;

  // --- IDirectSoundInputComponent ---
  int GetSelectedDeviceIndex() override;
  void ClearDeviceSelection() override;
  void ReadDeviceBlock(const short* samples, int frames) override;

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AdaptOutputTypes(int) override {}
  void R2L_AllocateOffsets(DWORD passId, int& nextOffset, WORD outIndex) override;
  void R2L_Compile(DWORD passId, int stage, BYTE* buffer, int& position, WORD outIndex) override;
  void R2L_InitData(DWORD passId, CMonoSoundProcess* process, WORD outIndex) override;
  int R2L_GetOffset(DWORD passId, WORD outIndex) override;

  const float* GetSampleBuffer() const { return m_buffer.data(); }

 private:
  int m_createdTypeId;
  CDeviceSourceCode m_code;
  std::vector<float> m_buffer = std::vector<float>(kBufferFloats, 0.0f);
  int m_readPosition = 0;
  std::vector<int> m_deviceIndexes;
};

class CInstStreamDirectSoundOut : public CInstDeviceStreamOut {
 public:
  static constexpr int kBufferFrames = 8192;

  CInstStreamDirectSoundOut(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  ~CInstStreamDirectSoundOut() override;

  // --- the option selector ---
  CString GetEmptyText() override { return "<no devices>"; }
  int GetHeight() override;

  // --- IDeviceStreamComponent ---
  int GetSelectedDeviceIndex() override;

  // --- IAudioOutputProcessing ---
  void GenerateCode(DWORD passId) override;
  void Rebuild() override;
  void StoreOutputs(int index, int channels) override;
  int GetChannelCount() const override { return 2; }
  const float* GetRenderBuffer(int channel) const override;

  // --- CInst ---
  void LoadData(CArchive& ar, int fileVersion) override;
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;
  void AfterLoad() override;

 protected:
  void StartDevice() override;
  void StopDevice() override;

 private:
  int m_createdTypeId;
  float* m_left = nullptr;
  float* m_right = nullptr;
  std::vector<float> m_samples = std::vector<float>(2 * kBufferFrames, 0.0f);
  std::vector<int> m_deviceIndexes;
};
