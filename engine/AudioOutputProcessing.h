// IAudioOutputProcessing: what the engine's render paths ask of an audio output component (the
// host output of the plug-in, the ASIO output, the DirectSound output): render a range of
// samples of its compiled per-sample code into its render buffers, one per channel.
//
// The running ASIO output is process-wide (one driver per process): its pointer is null while
// no ASIO stream runs, and its processing-enabled flag lets the device layer hold it silent.
#pragma once

#include <atomic>

class IAudioOutputProcessing {
 public:
  virtual ~IAudioOutputProcessing() = default;
  // Renders `count` samples from sample `first` under the global engine mutex.
  virtual void Process(int first, int count, int channelCount) = 0;
  // The host output renders straight into the host's buffers (float, or double with the flag).
  virtual void SetHostBuffers(void* const* /*outputs*/, bool /*doublePrecision*/) {}
  virtual int GetChannelCount() const { return 0; }
  // The device outputs render into buffers of their own; null for a channel they lack.
  virtual const float* GetRenderBuffer(int /*channel*/) const { return nullptr; }
};

namespace wb {
// The running ASIO output component, null when no ASIO stream runs.
inline std::atomic<IAudioOutputProcessing*> g_runningAsioOutput{nullptr};
inline std::atomic<bool> g_asioProcessingEnabled{false};
}  // namespace wb
