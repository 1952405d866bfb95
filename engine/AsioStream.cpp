/*
 * Connects one synth engine at a time to the ASIO host. Starting stops any earlier stream, opens
 * the driver, publishes the engine and installs the shared renderer before the driver runs. Each
 * block then passes the driver's inputs to the engine's input component, if it has one, and lets
 * the engine fill the outputs. The atomic m_engine doubles as the record of whether a stream
 * exists, so stopping does nothing when it is null.
 */
#include "engine/AsioStream.h"

#include <algorithm>
#include <atomic>

#include "engine/AsioHost.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/DeviceStreams.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Synth.h"

namespace wb {

namespace {

class CEngineRenderer final : public IAsioRenderer {
 public:
  void RenderAsioBlock(const float* const* inputs, int inputCount, float* const* outputs, int outputCount,
                       int frames) override {
    CSynth* engine = m_engine.load(std::memory_order_acquire);
    if (engine) {
      {
        // Held only while the input component is looked up and fed; it is released before the
        // engine renders.
        CSingleLock lock(&GlobalEngineMutex(), TRUE);
        if (IAsioInputComponent* input = DeviceStreamsOf(*engine).asioInput)
          input->ReadDriverBuffers(inputs, frames, inputCount);
      }
      engine->RenderAsioBlock(outputs, frames, outputCount);
    } else {
      for (int c = 0; c < outputCount; ++c) std::fill_n(outputs[c], frames, 0.0f);
    }
  }
  std::atomic<CSynth*> m_engine{nullptr};
};

CEngineRenderer& Renderer() {
  static CEngineRenderer renderer;
  return renderer;
}

}  // namespace

bool StartAsioStream(CSynth& engine, IAudioOutputProcessing* output, int index, HWND window) {
  StopAsioStream(nullptr);
  if (!OpenAsioDriver(index, window)) return false;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    g_runningAsioOutput = output;
    g_asioProcessingEnabled = true;
    Renderer().m_engine = &engine;
  }
  SetAsioRenderer(&Renderer());
  if (!StartAsioDriver()) {
    // Works as the undo step because m_engine is already set; it closes the driver and clears the
    // globals.
    StopAsioStream(&engine);
    return false;
  }
  if (output) engine.SetDeviceStreamRunning(true);
  return true;
}

void StopAsioStream(CSynth* engine) {
  CSynth* running = Renderer().m_engine.load();
  // Null stops whichever engine is running, while an engine that does not own the stream leaves it
  // untouched.
  if (!running || (engine && engine != running)) return;
  g_asioProcessingEnabled = false;
  // Outside the engine mutex: closing waits for a buffer switch that may be waiting for it.
  CloseAsioDriver();
  // Cleared only once the driver is closed, when no block can still be using the renderer.
  SetAsioRenderer(nullptr);
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    g_runningAsioOutput = nullptr;
    Renderer().m_engine = nullptr;
  }
  running->SetDeviceStreamRunning(false);
}

CSynth* GetAsioStreamEngine() { return Renderer().m_engine.load(); }

}  // namespace wb
