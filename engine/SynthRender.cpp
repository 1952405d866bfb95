// The engine's render calls: each takes the global engine mutex, leaves at once when its engine
// has gone or is going, and lets the event queue render the block, firing every due engine event
// at its sample; the timed-event calls that forward to the queue.
#include <algorithm>
#include <cmath>

#include "engine/AudioOutputProcessing.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/HostComponents.h"
#include "engine/HostTransport.h"
#include "engine/Sequencer.h"
#include "engine/StreamEndPoint.h"
#include "engine/Synth.h"
#include "engine/TimedEvents.h"
#include "model/TimedEventQueue.h"
#include "model/VoiceInitContext.h"

void CSynth::CancelTimedEventsOf(CInst* component, bool immediately, const std::vector<int>& keep) {
  m_eventQueue->RemoveEventsFor(component, immediately, keep);
}

void CancelTimedEventsOf(CSynth& engine, CInst* component, bool immediately, const std::vector<int>& keep) {
  engine.CancelTimedEventsOf(component, immediately, keep);
}

// The host audio input is handed the input channels and the block's range first; its code reads
// 32-bit float samples, so a double-precision block gives it no input (silence in, the values of
// the last block stay).
void CSynth::ProcessBlock(const void* const* inputs, void* const* outputs, int offset, int count, bool replace,
                          bool doublePrecision) {
  // A buffered input takes a block of at most kMaxBlockFrames frames: a longer one is rendered in
  // pieces of that many.
  if (count > IBufferedInput::kMaxBlockFrames) {
    bool buffered;
    {
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      buffered = !m_audio.m_bufferedInputs.Empty();
    }
    if (buffered) {
      for (int done = 0; done < count; done += IBufferedInput::kMaxBlockFrames)
        ProcessBlock(inputs, outputs, offset + done, std::min(IBufferedInput::kMaxBlockFrames, count - done), replace,
                     doublePrecision);
      return;
    }
  }
  CRenderOutside outside(*this);  // declared first: it counts the call out after the mutex is let go
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (!IsLive() || m_phases.IsClosing()) return;
  if (m_audio.m_hostAudioInput) {
    const float* const* channels = doublePrecision ? nullptr : reinterpret_cast<const float* const*>(inputs);
    m_audio.m_hostAudioInput->PrepareHostInput(channels, offset, count);
  }
  IAudioOutputProcessing* output = m_audio.m_hostAudioOutput;
  if (!output) return;
  if (m_audio.m_engineOffCount.load(std::memory_order_relaxed) != 0 || !output->IsCodeReady()) {
    CAudioRoad::ZeroHostBuffers(outputs, output->GetChannelCount(), offset, count, doublePrecision);
    return;
  }
  // The buffered inputs are told without the mutex held across their calls.
  if (!m_audio.m_bufferedInputs.Empty()) {
    outside.Leave();
    lock.Unlock();
    m_audio.NotifyBufferedInputs(count);
    lock.Lock();
  }
  // The output may have gone while the mutex was free.
  if (m_audio.m_hostAudioOutput && !m_phases.IsClosing()) {
    m_eventQueue->SetAudioDriven(true);
    double end;
    if (m_sequencer->RepeatsQuietBlock(count) && m_eventQueue->BeginQuietPass(count, end)) {
      // The common block: one piece that no event falls in, with nothing for the sequencer to
      // prepare.
      m_audio.RenderHostOutput(outputs, offset, count, replace, doublePrecision);
      m_eventQueue->EndPass(end);
      m_sequencer->ProcessBlock();
    } else {
      // The sequencer prepares before the host block's first piece and processes after its last.
      for (int done = 0; done < count && m_audio.m_hostAudioOutput;) {
        const int piece = m_sequencer->BeginPiece(count - done);
        const int at = offset + done;
        m_eventQueue->RenderPass(piece, [&](int first, int n, bool rest) {
          if (rest) {
            if (n > 0) m_audio.RenderHostOutput(outputs, at + first, n, replace, doublePrecision);
          } else if (m_audio.m_engineOffCount.load(std::memory_order_relaxed) == 0) {
            m_audio.RenderHostOutput(outputs, at + first, n, replace, doublePrecision);
          } else if (replace && m_audio.m_hostAudioOutput) {
            // Samples skipped while the engine is off are silence, not what the buffer held.
            CAudioRoad::ZeroHostBuffers(outputs, m_audio.m_hostAudioOutput->GetChannelCount(), at + first, n,
                                        doublePrecision);
          }
        });
        m_sequencer->EndPiece(piece);
        done += piece;
      }
    }
  }
  if (!m_audio.m_streamEndPoints.Empty()) {
    outside.Leave();
    lock.Unlock();
    m_audio.EndStreamBlock(count);
  }
}

void CSynth::RenderAsioBlock(float* const* channels, int count, int channelCount) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (!IsLive() || m_phases.m_closing.load()) {  // the driver's buffers still play: silence, not what they held
    for (int c = 0; c < channelCount; ++c)
      if (channels[c]) std::fill_n(channels[c], std::max(count, 0), 0.0f);
    return;
  }
  m_sequencer->PrepareBlock(count);
  RenderDeviceOutput(channels, count, channelCount);
  m_sequencer->ProcessBlock();
  if (m_audio.m_engineOffCount.load(std::memory_order_relaxed) > 0)
    for (int c = 0; c < channelCount; ++c)
      if (channels[c]) std::fill_n(channels[c], count, 0.0f);
}

void CSynth::RenderDirectSoundBlock(short* frames, int count) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (!IsLive() || m_phases.m_closing.load()) {
    std::fill_n(frames, 2 * std::max(count, 0), short{0});
    return;
  }
  m_sequencer->PrepareBlock(count);
  RenderInterleavedOutput(frames, count);
  m_sequencer->ProcessBlock();
}

// The running ASIO output's block, copied into the driver's channel buffers (at most 32); the
// buffers are zeroed when the output is not active.
void CSynth::RenderDeviceOutput(float* const* channels, int count, int channelCount) {
  if (m_eventQueue->IsPaused()) return;
  IAudioOutputProcessing* output = wb::g_runningAsioOutput.load();
  const bool active =
      m_audio.m_engineOffCount.load(std::memory_order_relaxed) == 0 && output && wb::g_asioProcessingEnabled.load();
  const int copied = std::clamp(channelCount, 0, 32);
  if (!active) {
    for (int c = 0; c < channelCount; ++c)
      if (channels[c]) std::fill_n(channels[c], count, 0.0f);
  }
  m_eventQueue->RenderPass(count, [&](int first, int n) {
    if (active) output->Process(first, n, channelCount);
  });
  if (!active) return;
  for (int c = 0; c < copied; ++c) {
    if (!channels[c]) continue;
    const float* rendered = output->GetRenderBuffer(c);
    if (rendered)
      std::copy_n(rendered, count, channels[c]);
    else
      std::fill_n(channels[c], count, 0.0f);
  }
}

// The DirectSound output's block as `count` interleaved 16-bit stereo frames.
void CSynth::RenderInterleavedOutput(short* frames, int count) {
  if (m_eventQueue->IsPaused()) return;
  IAudioOutputProcessing* output = m_audio.m_directSoundOutput;
  const bool active = output && m_audio.m_engineOffCount.load(std::memory_order_relaxed) == 0;
  if (!active) std::fill_n(frames, 2 * std::max(count, 0), short{0});
  m_eventQueue->RenderPass(count, [&](int first, int n, bool rest) {
    if (active && (!rest || n > 0)) output->Process(first, n, 2);
  });
  if (!active) return;
  // Samples beyond full scale are clipped, not wrapped.
  const float* left = output->GetRenderBuffer(0);
  const float* right = output->GetRenderBuffer(1);
  auto convert = [](const float* buffer, int i) -> short {
    if (!buffer) return 0;
    const float v = buffer[i];
    if (std::isnan(v)) return 0;
    return static_cast<short>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
  };
  for (int i = 0; i < count; ++i) {
    frames[2 * i] = convert(left, i);
    frames[2 * i + 1] = convert(right, i);
  }
}

void CSynth::SetDeviceStreamRunning(bool running) { m_eventQueue->SetAudioDriven(running); }
