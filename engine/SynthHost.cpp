// The engine's side of the host audio components: they register with the audio road and leave
// it under the global engine mutex (the host link, engine/HostLink.h, makes and links them).
#include "engine/GlobalEngineMutex.h"
#include "engine/HostComponents.h"
#include "engine/HostTransport.h"
#include "engine/Synth.h"

void CSynth::AdvanceTransport() { ::AdvanceTransport(m_beatsPerSample); }

void CSynth::SetHostAudioInput(IHostAudioInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_hostAudioInput = input;
}

void CSynth::ForgetHostAudioInput(IHostAudioInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_hostAudioInput == input) m_hostAudioInput = nullptr;
}

void CSynth::ForgetHostAudioOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_hostAudioOutput == output) m_hostAudioOutput = nullptr;
}

IHostAudioOutput* CSynth::GetHostAudioOutputComponent() const {
  return dynamic_cast<IHostAudioOutput*>(m_hostAudioOutput);
}
