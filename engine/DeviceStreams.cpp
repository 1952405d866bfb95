/*
 * Starts and stops the DirectSound and ASIO device layers, of which at most one is recorded as
 * running, and ties the running one to an engine. A table guarded by the global engine mutex holds
 * the device components of each engine. A start makes way for the layer, reads the selected device
 * under the mutex, opens the stream without taking it and then locks again to record the outcome.
 * A stop closes the stream before it updates the components and the engine. The select and release
 * calls move a layer from one engine to another through the owner pointers.
 */
#include "engine/DeviceStreams.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <map>

#include "code/CodeFault.h"
#include "engine/AsioHost.h"
#include "engine/AsioStream.h"
#include "engine/AudioRoad.h"
#include "engine/DirectSound.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"
#include "platform/RunMode.h"
#include "platform/Window.h"
#include "util/BoundSetting.h"

namespace wb {

namespace {

// Atomic because GetDeviceLayer reads it without the engine mutex.
std::atomic<DeviceLayer> g_layer{DeviceLayer::None};
BoundSetting<bool> g_allowStartAudio{true};

// Keyed by the engine's address, so an entry must be erased before that address can belong to
// another engine. References into the map survive the insertion of other engines.
std::map<const CSynth*, DeviceStreamComponents>& DeviceStreamsTable() {
  static std::map<const CSynth*, DeviceStreamComponents> table;
  return table;
}

// In run modes 2 and 3 the start and stop functions below return at once.
bool InPlugin() { return ::RunMode() >= 2 && ::RunMode() <= 3; }

// The DirectSound layer's blocks go to the engine that started it.
class CDirectSoundRenderer final : public IDirectSoundRenderer {
 public:
  void ReadDirectSoundInput(const short* input, int frames) override {
    CSynth* engine = m_engine.load(std::memory_order_acquire);
    if (!engine) return;
    // Held for the whole call, so that ForgetDeviceStreamComponent cannot clear the component
    // while it reads the block.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    if (IDirectSoundInputComponent* component = DeviceStreamsOf(*engine).directSoundInput)
      component->ReadDeviceBlock(input, frames);
  }
  // Without an engine the block is filled with silence. There are two samples per frame, so 256
  // frames are 512 shorts; a negative count writes nothing.
  void RenderDirectSoundBlock(short* output, int frames) override {
    if (CSynth* engine = m_engine.load(std::memory_order_acquire))
      engine->RenderDirectSoundBlock(output, frames);
    else
      std::fill_n(output, 2 * std::max(frames, 0), short{0});
  }
  std::atomic<CSynth*> m_engine{nullptr};
};

CDirectSoundRenderer& DirectSoundRenderer() {
  static CDirectSoundRenderer renderer;
  return renderer;
}

// The owner is the engine a layer is assigned to, whether or not its stream runs: stopping leaves
// the owner in place, and only the select and release functions or a successful start change it.
CSynth* g_directSoundOwner = nullptr;
CSynth* g_asioOwner = nullptr;

void ClearDeviceText(CSynth& engine) {
  ClearCodeFault();
  AudioRoadOf(engine).ClearCrashText();
}

// Returns a copy, a snapshot of pointers that can be out of date once the lock is released. The
// start functions therefore read the table again after making way.
DeviceStreamComponents LockedDeviceStreams(CSynth& engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  return DeviceStreamsOf(engine);
}

// A missing component answers -1, the same as one with no device selected.
int SelectedDeviceIndex(IDeviceStreamComponent* component) {
  return component ? component->GetSelectedDeviceIndex() : -1;
}

// Whether a layer's pair of components has one with a device selected (the output's answer when
// there is an output).
bool IsLayerDeviceSelected(CSynth& engine, DeviceLayer layer) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  const DeviceStreamComponents& streams = DeviceStreamsOf(engine);
  IDeviceStreamComponent* input = streams.directSoundInput;
  IDeviceStreamComponent* output = streams.directSoundOutput;
  if (layer == DeviceLayer::Asio) {
    input = streams.asioInput;
    output = streams.asioOutput;
  }
  // An output without a device hides the input: output -1 and input 0 give false.
  return SelectedDeviceIndex(output ? output : input) >= 0;
}

void ClearDeviceSelections(IDeviceStreamComponent* first, IDeviceStreamComponent* second) {
  if (first) first->ClearDeviceSelection();
  if (second) second->ClearDeviceSelection();
}

// What stopping a layer does last: with showStopped its components show no device selected; the
// engine hears of the change and runs no device stream.
void EndLayer(CSynth& engine, DeviceLayer layer, bool showStopped) {
  // The lock covers only the table and its components and is released before the engine is
  // notified.
  if (showStopped) {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    const DeviceStreamComponents& streams = DeviceStreamsOf(engine);
    if (layer == DeviceLayer::Asio)
      ClearDeviceSelections(streams.asioInput, streams.asioOutput);
    else
      ClearDeviceSelections(streams.directSoundOutput, streams.directSoundInput);
  }
  engine.NotifyAudioDeviceStateChanged();
  engine.SetDeviceStreamRunning(false);
}

// What starting a layer does first, once either of its components is there: the device texts
// cleared, and the audio rebuilt or the running layer stopped (the other layer showing that it
// stopped). Whether the layer may open now (no layer runs).
bool MakeWayForLayer(CSynth& engine, DeviceLayer layer, const IDeviceStreamComponent* input,
                     const IDeviceStreamComponent* output) {
  // Without a component for the new layer the function leaves before it touches anything, so a
  // running layer keeps playing.
  if (!input && !output) return false;
  ClearDeviceText(engine);
  switch (GetDeviceLayer()) {
    case DeviceLayer::None: AudioRoadOf(engine).RebuildAudio(); break;
    // Restarting the same layer passes false, because clearing the selection would lose the device
    // that is about to be reopened. A change of layer passes true, so the old layer's components
    // show that it stopped.
    case DeviceLayer::Asio: StopAsio(engine, layer != DeviceLayer::Asio); break;
    case DeviceLayer::DirectSound: StopDirectSound(engine, layer != DeviceLayer::DirectSound); break;
  }
  return GetDeviceLayer() == DeviceLayer::None;
}

}  // namespace

bool AllowStartAudio() { return g_allowStartAudio.Get(); }
void BindAllowStartAudioSetting(bool* member) { g_allowStartAudio.Bind(member); }

DeviceLayer GetDeviceLayer() { return g_layer.load(); }

// Takes no lock and adds an empty entry for an engine not yet in the table, so callers hold the
// engine mutex even when they only read.
DeviceStreamComponents& DeviceStreamsOf(CSynth& engine) { return DeviceStreamsTable()[&engine]; }

// The streams are stopped before the mutex is taken, since closing can wait for a block that needs
// it. The entry goes last, when neither layer serves the engine any longer.
void ForgetDeviceStreams(CSynth& engine) {
  ReleaseDirectSoundSynth(&engine);
  ReleaseAsioSynth(&engine);
  // Covers an engine that is still being rendered although it is no longer the owner, which the
  // release above passes by.
  if (DirectSoundRenderer().m_engine.load() == &engine) StopDirectSound(engine, false);
  StopAsioStream(&engine);
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  DeviceStreamsTable().erase(&engine);
}

void ForgetDeviceStreamComponent(CSynth& engine, const IDeviceStreamComponent* component,
                                 const IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Looks up without inserting, so a component that goes after its engine was forgotten does not
  // bring the entry back.
  const auto found = DeviceStreamsTable().find(&engine);
  if (found == DeviceStreamsTable().end()) return;
  DeviceStreamComponents& streams = found->second;
  auto clear = [component](auto*& slot) {
    // The slots have different interface types, so both sides are compared as the common base; a
    // component that fills several slots is cleared from each one.
    if (slot && static_cast<const IDeviceStreamComponent*>(slot) == component) slot = nullptr;
  };
  clear(streams.asioInput);
  clear(streams.asioOutput);
  clear(streams.directSoundInput);
  clear(streams.directSoundOutput);
  if (output && streams.asioOutputProcessing == output) streams.asioOutputProcessing = nullptr;
}

// ---------------------------------------------------------------------------------------------
// DirectSound

void StartDirectSound(CSynth& engine) {
  if (InPlugin()) return;
  DeviceStreamComponents streams = LockedDeviceStreams(engine);
  if (!MakeWayForLayer(engine, DeviceLayer::DirectSound, streams.directSoundInput, streams.directSoundOutput)) return;
  int input = -1, output = -1;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    // Read again because the rebuild or stop above ran without the mutex held here, and the
    // components may have changed meanwhile.
    streams = DeviceStreamsOf(engine);
    input = SelectedDeviceIndex(streams.directSoundInput);
    output = SelectedDeviceIndex(streams.directSoundOutput);
  }
  if (input >= 0 || output >= 0) {
    // Opened outside the engine mutex: its error boxes must not hold up other engines' blocks.
    DirectSoundRenderer().m_engine = &engine;
    // Engine and renderer are set before the stream opens, because blocks can arrive as soon as it
    // runs.
    SetDirectSoundRenderer(&DirectSoundRenderer());
    const bool opened = OpenDirectSoundStream(input, output, static_cast<int>(std::lround(engine.GetSampleRate())));
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    streams = DeviceStreamsOf(engine);
    // Success records the layer and makes this engine the owner. After a failure the renderer lets
    // go of the engine and both components show no device.
    if (opened) {
      g_layer = DeviceLayer::DirectSound;
      g_directSoundOwner = &engine;
    } else {
      DirectSoundRenderer().m_engine = nullptr;
      ClearDeviceSelections(streams.directSoundInput, streams.directSoundOutput);
    }
  }
  engine.NotifyAudioDeviceStateChanged();
  // Reached also when no device was selected or the open failed: listeners have been told, but
  // nothing is marked as running.
  if (GetDeviceLayer() != DeviceLayer::DirectSound) return;
  // A stream with only an input plays nothing, so the engine is not marked as running a device
  // stream.
  if (output >= 0) engine.SetDeviceStreamRunning(true);
  // The rebuild before the stream opened built the output's code without the voice code, which
  // is built only while audio plays: the two are built again together, as the stream now plays.
  AudioRoadOf(engine).RebuildAudio();
}

// Stops the layer whichever engine it serves; the engine passed is the one that is notified.
void StopDirectSound(CSynth& engine, bool showStopped) {
  if (InPlugin() || GetDeviceLayer() != DeviceLayer::DirectSound) return;
  // Outside the engine mutex: closing waits for a block that may be waiting for it.
  CSynth* playing = DirectSoundRenderer().m_engine.load();
  // The renderer keeps its engine until the close returns, so a block still under way is finished
  // with it.
  CloseDirectSoundStream();
  DirectSoundRenderer().m_engine = nullptr;
  g_layer = DeviceLayer::None;
  EndLayer(engine, DeviceLayer::DirectSound, showStopped);
  // The stream may have served another engine than the one passed; that engine must also stop
  // counting on a device stream.
  if (playing && playing != &engine) playing->SetDeviceStreamRunning(false);
}

CSynth* GetDirectSoundStreamEngine() {
  return GetDeviceLayer() == DeviceLayer::DirectSound ? DirectSoundRenderer().m_engine.load() : nullptr;
}

bool IsDirectSoundDeviceSelected(CSynth& engine) { return IsLayerDeviceSelected(engine, DeviceLayer::DirectSound); }

int GetDirectSoundInIndex(CSynth& engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  return SelectedDeviceIndex(DeviceStreamsOf(engine).directSoundInput);
}

int GetDirectSoundOutIndex(CSynth& engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  return SelectedDeviceIndex(DeviceStreamsOf(engine).directSoundOutput);
}

// The former owner is stopped without clearing its selection, so selecting it again can restart
// the same device. A null engine only stops the layer's current owner and leaves the layer
// unassigned.
void SelectDirectSoundSynth(CSynth* engine) {
  if (engine == g_directSoundOwner) return;
  if (g_directSoundOwner) StopDirectSound(*g_directSoundOwner, false);
  g_directSoundOwner = engine;
  if (engine && IsDirectSoundDeviceSelected(*engine)) StartDirectSound(*engine);
}

void ReleaseDirectSoundSynth(CSynth* engine) {
  if (!engine || engine != g_directSoundOwner) return;
  StopDirectSound(*engine, false);
  g_directSoundOwner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// ASIO

void StartAsio(CSynth& engine, bool fromInput) {
  if (InPlugin()) return;
  DeviceStreamComponents streams = LockedDeviceStreams(engine);
  if (!MakeWayForLayer(engine, DeviceLayer::Asio, streams.asioInput, streams.asioOutput)) return;
  int index = -1;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    streams = DeviceStreamsOf(engine);
    // The output's choice replaces the input's unless the start came from the input. With input 2
    // and output 5 the index is 5, or 2 with fromInput. An output without a device gives -1 and
    // nothing is opened, even if the input has one.
    if (streams.asioInput) index = streams.asioInput->GetSelectedDeviceIndex();
    if (streams.asioOutput && !fromInput) index = streams.asioOutput->GetSelectedDeviceIndex();
  }
  if (index >= 0) {
    // Called without the mutex taken here, with the components read just above; the table is read
    // once more afterwards because it can change during the open.
    const bool opened = StartAsioStream(engine, streams.asioOutputProcessing, index, GetMainWindow());
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    streams = DeviceStreamsOf(engine);
    if (opened) {
      g_layer = DeviceLayer::Asio;
      g_asioOwner = &engine;
      // Both components show the same index, because one device serves input and output together.
      if (streams.asioOutput) streams.asioOutput->ShowDeviceSelected(index);
      if (streams.asioInput) streams.asioInput->ShowDeviceSelected(index);
    } else {
      ClearDeviceSelections(streams.asioOutput, streams.asioInput);
    }
    engine.NotifyAudioDeviceStateChanged();
  }
}

void StopAsio(CSynth& engine, bool showStopped) {
  if (InPlugin() || GetDeviceLayer() != DeviceLayer::Asio) return;
  StopAsioStream(nullptr);
  g_layer = DeviceLayer::None;
  EndLayer(engine, DeviceLayer::Asio, showStopped);
}

bool IsAsioDeviceSelected(CSynth& engine) { return IsLayerDeviceSelected(engine, DeviceLayer::Asio); }

bool IsDeviceAudioActive(CSynth& engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Uses find, so that asking about an unknown engine does not add it to the table.
  const auto found = DeviceStreamsTable().find(&engine);
  if (found == DeviceStreamsTable().end()) return false;
  // The layer serves one engine at a time: another engine's devices play nothing of this one.
  switch (GetDeviceLayer()) {
    case DeviceLayer::Asio:
      // For ASIO the output must have a device selected; for DirectSound the presence of an output
      // component is enough.
      return GetAsioStreamEngine() == &engine && SelectedDeviceIndex(found->second.asioOutput) >= 0;
    case DeviceLayer::DirectSound:
      return DirectSoundRenderer().m_engine.load() == &engine && found->second.directSoundOutput != nullptr;
    case DeviceLayer::None: break;
  }
  return false;
}

int GetAsioDeviceIndex(CSynth& engine) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  const DeviceStreamComponents& streams = DeviceStreamsOf(engine);
  const int output = SelectedDeviceIndex(streams.asioOutput);
  // Falls back to the input when the output has no device. With output -1 and input 3 this returns
  // 3, while IsAsioDeviceSelected answers false.
  return output != -1 ? output : SelectedDeviceIndex(streams.asioInput);
}

// This and the next three report 0 unless ASIO is the running layer.
int GetAsioBufferGranularity() { return GetDeviceLayer() == DeviceLayer::Asio ? GetAsioBufferSizes().granularity : 0; }
int GetAsioMaxBufferSize() { return GetDeviceLayer() == DeviceLayer::Asio ? GetAsioBufferSizes().maximum : 0; }
int GetAsioMinBufferSize() { return GetDeviceLayer() == DeviceLayer::Asio ? GetAsioBufferSizes().minimum : 0; }
int GetAsioPreferredBufferSize() { return GetDeviceLayer() == DeviceLayer::Asio ? GetAsioBufferSizes().preferred : 0; }

void SelectAsioSynth(CSynth* engine) {
  if (engine == g_asioOwner) return;
  if (g_asioOwner) StopAsio(*g_asioOwner, false);
  g_asioOwner = engine;
  // The owner was set above, so the engine stays assigned to ASIO even when it has no device or
  // the start fails.
  if (engine && IsAsioDeviceSelected(*engine)) StartAsio(*engine, false);
}

void ReleaseAsioSynth(CSynth* engine) {
  if (!engine || engine != g_asioOwner) return;
  // An owner need not be the engine that plays; the check keeps its release from stopping a stream
  // that serves another one.
  if (GetAsioStreamEngine() == engine) StopAsio(*engine, false);
  g_asioOwner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Crash reports

void StopDeviceLayers(CSynth& engine) {
  // Each call returns at once unless its own layer is running, so at most one of them closes a
  // stream.
  StopDirectSound(engine, true);
  StopAsio(engine, true);
}

void ShowCrashReport(CSynth& engine) {
  // Works on a copy, so the mutex is not held by this function while the reports are shown.
  const DeviceStreamComponents streams = LockedDeviceStreams(engine);
  if (streams.directSoundOutput) streams.directSoundOutput->ShowCrashReport();
  if (streams.asioOutput) streams.asioOutput->ShowCrashReport();
}

}  // namespace wb
