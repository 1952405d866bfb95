// What the ASIO and DirectSound stream components share: the sample limit of their outputs, the
// load-time rule for starting a saved device, the outputs' status text, the mono retyping of
// their inputs, and the output components' relinking and device selection.
#pragma once

#include "components/logic/InstOptionSelector.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/DeviceStreams.h"
#include "platform/CString.h"

class CInst;
class CSynth;

namespace wb {

// At most 1.0 (a value that does not compare below it, not-a-number included), at least -1.0.
float LimitDeviceSample(float value);
// An output component's selection acts unless a schematic is loading and the setting "ADV Allow
// Start Audio" is off.
bool DeviceSelectionAllowed(CSynth* engine);
// The status text of a device output: the engine's crash report, "No audio code compiled" without
// a device, else one "in<i>=<offset>" line per input and the listings of the init and the
// per-sample code (at most 400 instructions each).
CString DeviceOutputStatus(CSynth* engine, bool selected, CInst& component, const IAudioOutputProcessing& output);
// Every input asks its sources to settle on mono streams (a fresh trigger id).
void SettleInputsOnMono(CInst& component);

}  // namespace wb

// The output side of a device stream: a device chosen in the option selector, inputs settled on
// mono streams, code generated again once per relink pass (under the engine mutex) and the status
// text on output 0, which fires when the code changes.
class CInstDeviceStreamOut : public CInstOptionSelector, public IAudioOutputProcessing, public IDeviceStreamComponent {
 public:
  CInstDeviceStreamOut(int typeId, CInstCustom* parent, Gdiplus::PointF position)
      : CInstOptionSelector(typeId, parent, position) {
    KeepStoredChoice();
  }

  // --- the option selector ---
  // While device selection is allowed, a choice of an option starts the device (outside loading:
  // StartDevice, the audio code rebuilt, the sample rate taken from the device); taking a choice
  // back stops it (StopDevice, the load meter reset, the sample rate). The status fires either way.
  void SelectOption(int index, bool notify) override;
  void DeselectOption(int index) override;

  // --- IDeviceStreamComponent ---
  void ClearDeviceSelection() override;
  void ShowCrashReport() override { FireStatus(NewTriggerId()); }

  // --- IAudioOutputProcessing ---
  CInst* GetComponent() override { return this; }

  // --- CInst ---
  void L2R_ReLink(DWORD passId, WORD inIndex) override;
  void L2R_ReLink2(DWORD passId, WORD inIndex) override;
  bool L2R_StreamIsActive(DWORD passId, WORD inIndex) override;
  CString R2L_GetString(DWORD triggerId, WORD outIndex) override;

 protected:
  void FireStatus(DWORD triggerId);
  // The engine's device of the member's kind, for the chosen option.
  virtual void StartDevice() = 0;
  virtual void StopDevice() = 0;

 private:
  DWORD m_lastRelinkPass = 0xFFFFFFFFu;
  DWORD m_lastRelink2Pass = 0xFFFFFFFFu;
};
