// The engine's side of the audio devices a schematic drives itself (the editing environment and
// an exported program): the device stream components an engine holds (at most one ASIO input,
// ASIO output, DirectSound input and DirectSound output), starting and stopping the process-wide
// ASIO host (engine/AsioHost.h) or DirectSound layer (engine/DirectSound.h) for them, and which
// engine owns the layers. Only one layer runs at a time, for one engine; starting one kind stops
// the other first. Nothing here runs in a plug-in (run modes 2 and 3), where the host plays.
//
// The components are kept per engine in a table of their own, changed under the global engine
// mutex (the render paths read it). Layers are stopped outside that mutex: a block that is being
// rendered waits for it, and stopping waits for that block to end.
#pragma once

#include "platform/CString.h"

class CSynth;
class IAudioOutputProcessing;

// What the engine asks of a device stream component.
class IDeviceStreamComponent {
 public:
  // The device of its layer it has chosen, -1 for none.
  virtual int GetSelectedDeviceIndex() = 0;
  // The engine opened device `index` for it (the ASIO pair both show the driver).
  virtual void ShowDeviceSelected(int /*index*/) {}
  // The layer stopped or failed: no device is shown any more.
  virtual void ClearDeviceSelection() = 0;
  // The output components pass the engine's crash report on (a fresh trigger from output 0).
  virtual void ShowCrashReport() {}

 protected:
  ~IDeviceStreamComponent() = default;
};

class IDirectSoundInputComponent : public IDeviceStreamComponent {
 public:
  // `frames` interleaved 16-bit stereo frames of the capture side, under the global engine mutex.
  virtual void ReadDeviceBlock(const short* samples, int frames) = 0;

 protected:
  ~IDirectSoundInputComponent() = default;
};

class IAsioInputComponent : public IDeviceStreamComponent {
 public:
  // The driver's input channels of one block, under the global engine mutex.
  virtual void ReadDriverBuffers(const float* const* channels, int samples, int channelCount) = 0;

 protected:
  ~IAsioInputComponent() = default;
};

namespace wb {

// The setting "ADV Allow Start Audio": an output component's saved device starts while its
// schematic loads. Bound to the settings object once it exists.
bool AllowStartAudio();
void BindAllowStartAudioSetting(bool* member);

// The process-wide layer state.
enum class DeviceLayer { None = 0, DirectSound = 1, Asio = 2 };
DeviceLayer GetDeviceLayer();

// An engine's device stream components (null where it has none). Set and cleared by the
// components under the global engine mutex.
struct DeviceStreamComponents {
  IAsioInputComponent* asioInput = nullptr;
  IDeviceStreamComponent* asioOutput = nullptr;
  IAudioOutputProcessing* asioOutputProcessing = nullptr;
  IDirectSoundInputComponent* directSoundInput = nullptr;
  IDeviceStreamComponent* directSoundOutput = nullptr;
};
DeviceStreamComponents& DeviceStreamsOf(CSynth& engine);
// The engine goes: a layer that plays it stops, its entry is dropped.
void ForgetDeviceStreams(CSynth& engine);
// A component goes: every slot of the engine's entry that holds it is cleared (an engine without
// an entry keeps none).
void ForgetDeviceStreamComponent(CSynth& engine, const IDeviceStreamComponent* component,
                                 const IAudioOutputProcessing* output = nullptr);

void StartAsio(CSynth& engine, bool fromInput);
void StopAsio(CSynth& engine, bool showStopped);
void StartDirectSound(CSynth& engine);
void StopDirectSound(CSynth& engine, bool showStopped);
// The engine whose DirectSound stream runs (for output, input or both); null when none runs.
CSynth* GetDirectSoundStreamEngine();

// Audio plays for the engine on a device: the layer runs ASIO for it and its ASIO output has a
// device selected, or the layer runs DirectSound for it and it has a DirectSound output.
bool IsDeviceAudioActive(CSynth& engine);
bool IsAsioDeviceSelected(CSynth& engine);
bool IsDirectSoundDeviceSelected(CSynth& engine);
int GetAsioDeviceIndex(CSynth& engine);
int GetDirectSoundInIndex(CSynth& engine);
int GetDirectSoundOutIndex(CSynth& engine);
// The open ASIO driver's buffer sizes; 0 unless the layer runs ASIO.
int GetAsioBufferGranularity();
int GetAsioMaxBufferSize();
int GetAsioMinBufferSize();
int GetAsioPreferredBufferSize();

// The engine whose schematic window became active takes the layers: the former owner's stream
// stops, and the new one's starts when it has a device chosen. Release: the engine's stream
// stops and no engine owns the layer.
void SelectDirectSoundSynth(CSynth* engine);
void ReleaseDirectSoundSynth(CSynth* engine);
void SelectAsioSynth(CSynth* engine);
void ReleaseAsioSynth(CSynth* engine);

// The stopped layers, before a crash report: both kinds stop and show no device.
void StopDeviceLayers(CSynth& engine);
// The output components pass the crash report on.
void ShowCrashReport(CSynth& engine);

}  // namespace wb
