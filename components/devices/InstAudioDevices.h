// The audio device components: they show and change which device the engine's own ASIO and
// DirectSound stream components use (components/stream/InstStreamAsio.h,
// InstStreamDirectSound.h), name the chosen devices' channels, open the ASIO driver's control
// panel and rebuild the engine's audio code. The device lists are process-wide and refreshed
// from the asking component's engine when the presence of its device stream components changed
// since the last refresh (a device plugged in later shows after such a change).
//
// - CInstAudioDevices (TypeIds::AudioDevices): output 1 the combined list (the DirectSound output
//   devices when the engine has a DirectSound output, then the ASIO drivers when it has an ASIO
//   component), output 0 its length. Sent again when the device stream components change.
// - CInstAudioSelect (TypeIds::AudioSelect): a value v at input 0 toggles position v of the
//   combined list (a DirectSound output device, else ASIO driver v - count on the ASIO input, or
//   the output without one); a negative v clears every choice. Output 0: the chosen position, -1.
// - CInstAudioInOuts (TypeIds::AudioInOuts): the input and output channel names of the chosen
//   devices ("<device> - Left" and "- Right" for DirectSound, else the open driver's channels).
// - CInstDirectSoundInDevices, CInstDirectSoundInSelect (TypeIds::DirectSoundInDevices,
//   DirectSoundInSelect): the same for the DirectSound input devices.
// - CInstASIOPanel (TypeIds::ASIOPanel): a trigger opens the chosen driver's control panel;
//   output 0 tells whether an ASIO driver is chosen.
// - CInstClearAudio (TypeIds::ClearAudio): a trigger tells the pre-compile listeners and rebuilds
//   the engine's audio code.
#pragma once

#include "engine/Listener.h"
#include "model/Inst.h"
#include "model/values/InstTypes.h"

// The common part of the listening kinds: subscribed while registered, slot 1 (the device
// stream components changed) and slot 2 (a device layer started or stopped) as the kind says.
class CInstAudioDeviceListenerBase : public CInst, public IAudioDeviceListener {
 public:
  CInstAudioDeviceListenerBase(int typeId, CInstCustom* parent, Gdiplus::PointF position, bool afterLoad);
  ~CInstAudioDeviceListenerBase() override { Unsubscribe(); }
  void Register(CInst* component) override;
  void Unregister(CInst* component) override;

 protected:
  // A fresh trigger id from the outputs, one id for all.
  void SendOutputs();
};

// A device list: output 1 the list, output 0 its length (the list refreshed first), sent again
// after the list is refreshed when the device stream components change. The list is filled at
// creation when it is empty.
class CInstAudioDeviceList : public CInstAudioDeviceListenerBase {
 public:
  using Refresh = void (*)(CSynth* engine);
  using List = const std::vector<CString>& (*)();
  CInstAudioDeviceList(int typeId, CInstCustom* parent, Gdiplus::PointF position, Refresh refresh, List list);
  void OnDeviceListChanged() override;
  void AfterLoad() override { SendOutputs(); }
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;

 private:
  Refresh m_refresh;
  List m_list;
};

// A choice in a device list: a value at input 0 (on a trigger, and after loading while the input
// is linked) goes to Choose; output 0 the chosen position (-1: none), sent again when a device
// layer starts or stops.
class CInstAudioDeviceChoice : public CInstAudioDeviceListenerBase {
 public:
  CInstAudioDeviceChoice(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void OnDeviceChanged() override { SendOutputs(); }
  void AfterLoad() override;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  // Toggles position v of the list (negative: clears every choice).
  virtual void Choose(int v) = 0;
};

class CInstAudioDevices : public CInstAudioDeviceList {
 public:
  CInstAudioDevices(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};

class CInstAudioSelect : public CInstAudioDeviceChoice {
 public:
  using CInstAudioDeviceChoice::CInstAudioDeviceChoice;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void Choose(int v) override;
};

class CInstAudioInOuts : public CInstAudioDeviceListenerBase {
 public:
  CInstAudioInOuts(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void OnDeviceChanged() override;
  void AfterLoad() override { SendOutputs(); }
  wb::StringArray* R2L_GetStringArray(DWORD triggerId, WORD outIndex) override;
};

class CInstDirectSoundInDevices : public CInstAudioDeviceList {
 public:
  CInstDirectSoundInDevices(int typeId, CInstCustom* parent, Gdiplus::PointF position);
};

class CInstDirectSoundInSelect : public CInstAudioDeviceChoice {
 public:
  using CInstAudioDeviceChoice::CInstAudioDeviceChoice;
  int R2L_GetInt(DWORD triggerId, WORD outIndex) override;
  void Choose(int v) override;
};

class CInstASIOPanel : public CInstAudioDeviceListenerBase {
 public:
  CInstASIOPanel(int typeId, CInstCustom* parent, Gdiplus::PointF position);
  void OnDeviceChanged() override { SendOutputs(); }
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
  bool R2L_GetBoolean(DWORD triggerId, WORD outIndex) override;
  // Link edits on its input never deliver it a trigger.
  bool IsInputLinked(int) override { return false; }
};

class CInstClearAudio : public CInst {
 public:
  using CInst::CInst;
  void L2R_TriggerId(DWORD triggerId, WORD inIndex) override;
};

namespace wb {
// The process-wide lists, refreshed from an engine (tests and the components read them).
void RefreshAudioDeviceList(CSynth* engine);
const std::vector<CString>& GetCombinedAudioDeviceList();
int GetCombinedDirectSoundCount();
void RefreshDirectSoundInList(CSynth* engine);
const std::vector<CString>& GetDirectSoundInList();
void RefreshAudioChannelNames(CSynth* engine);
const std::vector<CString>& GetAudioInputChannelNames();
const std::vector<CString>& GetAudioOutputChannelNames();
}  // namespace wb
