// The engine's render calls: each takes the global engine mutex and lets the event queue render
// the block, firing every due engine event at its sample; the timed-event calls that forward to
// the queue; the per-block voice update and the redraw flush of the UI thread.
#include <algorithm>

#include "engine/AudioOutputProcessing.h"
#include "engine/Synth.h"
#include "model/GlobalEngineMutex.h"
#include "model/TimedEventQueue.h"

void CSynth::CancelTimedEventsOf(CInst* component, bool immediately, const std::vector<int>& keep) {
  m_eventQueue->RemoveEventsFor(component, immediately, keep);
}

// LATER(engine): the host input's samples, the buffered inputs and the stream end points around
// the render, and the load meter.
void CSynth::ProcessBlock(void* const* outputs, int offset, int count, bool doublePrecision) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_eventQueue->SetAudioDriven(true);
  m_eventQueue->RenderBlock(outputs, offset, count, doublePrecision);
}

void CSynth::RenderAsioBlock(float* const* channels, int count, int channelCount) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_eventQueue->RenderDeviceBlock(channels, count, channelCount);
  if (m_engineOffCount.load(std::memory_order_relaxed) > 0)
    for (int c = 0; c < channelCount; ++c)
      if (channels[c]) std::fill_n(channels[c], count, 0.0f);
}

void CSynth::RenderDirectSoundBlock(short* frames, int count) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_eventQueue->RenderInterleavedBlock(frames, count);
}

void CSynth::SetDeviceStreamRunning(bool running) { m_eventQueue->SetAudioDriven(running); }

void CSynth::RenderHostOutput(void* const* outputs, int first, int count, bool doublePrecision) {
  if (!m_hostAudioOutput) return;
  m_hostAudioOutput->SetHostBuffers(outputs, doublePrecision);
  m_hostAudioOutput->Process(first, count, m_hostAudioOutput->GetChannelCount());
}

// LATER(voices): every poly engine's voice manager sweeps its finished voices.
void CSynth::UpdateVoiceAllocations() {}

// LATER(drawing): on the UI thread, unless redraws are suspended or the window is busy, take
// the queued requests under the redraw-queue lock and repaint each component (whole or its
// rectangles). Until the window paints, the requests stay queued.
void CSynth::FlushRedraws() {}
