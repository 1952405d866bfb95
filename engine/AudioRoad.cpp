// The engine's audio road: the active output, rebuild and relink of the compiled audio,
// suspension around edits, the sound reset, the host audio components, the stream lists that the
// render paths walk, and the UI thread's side of code faults and code-size messages.
#include "engine/AudioRoad.h"

#include <algorithm>

#include "code/CodeFault.h"
#include "compiler/asm/Disassembler.h"
#include "engine/AsioStream.h"
#include "engine/DeviceStreams.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/HostComponents.h"
#include "engine/HostTransport.h"
#include "engine/Listener.h"
#include "engine/MonoSoundProcess.h"
#include "engine/PolyEngines.h"
#include "engine/PresetManagers.h"
#include "engine/StreamEndPoint.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "engine/WirelessOutputs.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/VoiceInitContext.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"

// Sets aside room in all three lists, then leaves every output and host pointer for the Set
// methods to fill in.
CAudioRoad::CAudioRoad(CSynth& engine) : CEngineService(engine) {
  // Joining rarely reallocates.
  m_bufferedInputs.Reserve(1024);
  m_streamEndPoints.Reserve(1024);
  m_mainSoundProcessListeners.Reserve(1024);
}

CAudioRoad& AudioRoadOf(CSynth& engine) { return engine.Audio(); }

// Reads the phase counter without drawing a new id. RebuildAudio hands this value to the voice
// engines and draws a new id only once the output has been rebuilt.
DWORD CAudioRoad::GetGeneration() const { return m_engine.Phases().GetTriggerCounter(); }

// ---------------------------------------------------------------------------------------------
// The active output

IAudioOutputProcessing* CAudioRoad::GetAudioOutput() const {
  // A registered host output wins even while an ASIO stream plays this engine. The answer can
  // change between calls, so callers fetch it once into a local and use that.
  if (m_hostAudioOutput) return m_hostAudioOutput;
  // The ASIO output while the ASIO stream plays this engine.
  if (IAudioOutputProcessing* asio = wb::g_runningAsioOutput.load(); asio && wb::GetAsioStreamEngine() == &m_engine)
    return asio;
  // This is null when no output is registered at all, so callers have to test the result.
  return m_directSoundOutput;
}

bool CAudioRoad::IsAudioActive() const { return IsExportedProduct() || wb::IsDeviceAudioActive(m_engine); }

// Stores a plain pointer. RenderHostOutput reads it without locking, relying on its caller to hold
// the global engine mutex, so taking the mutex here keeps the output from changing in the middle
// of a block.
void CAudioRoad::SetHostAudioOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_hostAudioOutput = output;
}

void CAudioRoad::SetDirectSoundOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_directSoundOutput = output;
}

void CAudioRoad::ForgetDirectSoundOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Clears the pointer only if it still names this output. If B was registered after A, a late
  // call for A leaves B in place.
  if (m_directSoundOutput == output) m_directSoundOutput = nullptr;
}

CMonoSoundProcess* CAudioRoad::GetMainSoundProcess() {
  IAudioOutputProcessing* output = GetAudioOutput();
  return output ? output->GetSoundProcess() : nullptr;
}

CMonoSoundProcess* MainSoundProcessOf(CSynth& engine) { return engine.Audio().GetMainSoundProcess(); }

int CAudioRoad::GetSampleCounter() {
  IAudioOutputProcessing* output = GetAudioOutput();
  // With no output the answer is 0, which a caller can't tell from a counter that has not moved
  // yet.
  return output ? output->GetSampleCounter() : 0;
}

// ---------------------------------------------------------------------------------------------
// The host audio components: they register with the audio road and leave it under the global
// engine mutex (the host link, engine/HostLink.h, makes and links them); the transport position.

void CAudioRoad::AdvanceTransport() { ::AdvanceTransport(m_beatsPerSample); }

void CAudioRoad::SetHostAudioInput(IHostAudioInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_hostAudioInput = input;
}

void CAudioRoad::ForgetHostAudioInput(IHostAudioInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_hostAudioInput == input) m_hostAudioInput = nullptr;
}

void CAudioRoad::ForgetHostAudioOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (m_hostAudioOutput == output) m_hostAudioOutput = nullptr;
}

IHostAudioOutput* CAudioRoad::GetHostAudioOutputComponent() const {
  // Null in two cases: no host output is registered, or the registered one does not also implement
  // IHostAudioOutput.
  return dynamic_cast<IHostAudioOutput*>(m_hostAudioOutput);
}

// Zeroes [first, first + count) of each of `channels` host buffers.
void CAudioRoad::ZeroHostBuffers(void* const* outputs, int channels, int first, int count, bool doublePrecision) {
  if (!outputs || count <= 0) return;
  for (int c = 0; c < channels; ++c) {
    // A channel without a buffer is skipped, and the channels after it are still zeroed.
    if (!outputs[c]) continue;
    // The flag decides the element size, so it must match what the host passed: with first = 32
    // the zeroes start at byte 256 for doubles but at byte 128 for floats.
    if (doublePrecision)
      std::fill_n(static_cast<double*>(outputs[c]) + first, count, 0.0);
    else
      std::fill_n(static_cast<float*>(outputs[c]) + first, count, 0.0f);
  }
}

void CAudioRoad::RenderHostOutput(void* const* outputs, int first, int count, bool replace, bool doublePrecision) {
  IAudioOutputProcessing* output = m_hostAudioOutput;
  if (!output) return;
  // Code that is not ready renders nothing; in replace mode that is silence.
  if (!output->IsCodeReady()) {
    // When adding, the buffers stay untouched, because zeroing them would wipe out what they
    // already hold.
    if (replace) ZeroHostBuffers(outputs, output->GetChannelCount(), first, count, doublePrecision);
    return;
  }
  // The buffers must be set before Process, whose stores go into them. `first` lets a block be
  // rendered in pieces: with an event at sample 40 of 128, the calls are (0, 40) and then (40,
  // 88), both with the same buffer pointers.
  output->SetHostBuffers(outputs, replace, doublePrecision);
  output->Process(first, count, output->GetChannelCount());
}

// Runs inside the render path, which holds the global engine mutex.
void CAudioRoad::UpdateVoiceAllocations() {
  // Walks the list in place, without the copy the rebuild paths make, so sweeping voices must not
  // add or remove poly engines.
  for (IPolyEngine* engine : PolyEnginesOf(m_engine).GetAll()) engine->SweepFinishedVoices();
}

// ---------------------------------------------------------------------------------------------
// Rebuild and relink

void CAudioRoad::RebuildAudio() {
  // A rebuild asked for during a suspension is dropped, not queued; ResumeEngine makes up for it
  // when called with `rebuild` and `fullRecompile`.
  if (m_rebuildSuspended) return;
  IAudioOutputProcessing* output = GetAudioOutput();
  // Returning here leaves m_audioCompiled as it was, so without a first successful pass
  // RelinkAudioOutput goes on doing nothing.
  if (!output) return;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    if (CMonoSoundProcess* process = output->GetSoundProcess()) process->Reset();
    ResetVoiceManagers();
    // The voice code first: the mixers of the main code bind its entry when they compile.
    const DWORD generation = GetGeneration();
    // Loops over a copy of the list, so the loop stays valid even if rebuilding voices changes the
    // original.
    for (IPolyEngine* engine : std::vector<IPolyEngine*>(PolyEnginesOf(m_engine).GetAll())) engine->RebuildVoices(generation);
    output->Rebuild();
  }
  // The id moves on only after the voices and the output have been rebuilt, so both compile under
  // the same generation.
  m_engine.Phases().NewTriggerId();
  m_audioCompiled = true;
}

void CAudioRoad::RecompileAll() {
  // The listeners are told even when RebuildAudio then returns early, because it is suspended or
  // has no output.
  m_engine.Listeners<IPreCompileListener>().ForEach([](IPreCompileListener* l) { l->OnPreCompile(); });
  RebuildAudio();
}

void CAudioRoad::ResetVoiceManagers() {
  // RebuildAudio, SuspendEngine and ResetAllSound call this with the mutex already held, so it
  // must be one that the same thread can lock again.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  for (IPolyEngine* engine : std::vector<IPolyEngine*>(PolyEnginesOf(m_engine).GetAll())) engine->ClearVoices();
}

void CAudioRoad::RelinkAudioOutput(DWORD passId) {
  // A relink reuses the data layout of an earlier rebuild, so there is nothing to relink until one
  // has completed.
  if (!m_audioCompiled) return;
  IAudioOutputProcessing* output = GetAudioOutput();
  CInst* component = output ? output->GetComponent() : nullptr;
  if (component) component->L2R_ReLink(passId, 0);
}

// Pair each call with a ResumeEngine that has the same `rebuild` and `stopDevices`, or the two
// counters drift. For example, suspending with rebuild = false and stopDevices = true raises both
// by one, and only a resume with the same values lowers both again.
void CAudioRoad::SuspendEngine(bool rebuild, bool stopDevices, bool resetVoices) {
  if (stopDevices) {
    // The device layers keep running: their blocks render silence while the engine is off (a
    // suspension may come from inside a block, which must not wait for the layer to stop).
    m_engineOffCount.fetch_add(1, std::memory_order_relaxed);
  }
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_engine.Redraws().SuspendRedraw();
    m_rebuildSuspended = true;
    m_applySuspended = true;
    if (resetVoices) ResetVoiceManagers();
  }
  if (!rebuild) ++m_quietSuspendCount;
}

void CAudioRoad::ResumeEngine(bool rebuild, bool stopDevices, bool repaint, bool fullRecompile) {
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_engine.Redraws().ResumeRedraw();
    // Must be cleared before the recompile below, since RebuildAudio returns at once while it is
    // set.
    m_rebuildSuspended = false;
    m_applySuspended = false;
    if (stopDevices) m_engineOffCount.fetch_sub(1, std::memory_order_relaxed);
  }
  if (!rebuild) --m_quietSuspendCount;
  if (rebuild) {
    if (fullRecompile) {
      RecompileAll();
    } else {
      // One pass id serves the voices and the main output. The voices are relinked first, as in
      // RebuildAudio, because the main code's mixers bind the entry of the voice code.
      const DWORD passId = m_engine.Phases().NewTriggerId();
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      for (IPolyEngine* engine : std::vector<IPolyEngine*>(PolyEnginesOf(m_engine).GetAll())) engine->RelinkVoices(passId);
      RelinkAudioOutput(passId);
    }
    if (repaint) m_engine.Redraws().RedrawImmediately(nullptr, nullptr);  // the visible window, under the paint lock
    if (IVstPlugin* host = m_engine.Host().GetHostInterface()) host->OnProgramChanged();
  }
}

void CAudioRoad::ApplyChanges(bool recompile, bool relinkWireless, bool refresh) {
  // While suspended the whole call is dropped, including the notification of the after-change
  // listeners at the end.
  if (m_applySuspended) return;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    // Wireless links come before the recompile, so that the rebuilt code follows the new
    // connections.
    if (relinkWireless) WirelessOutputsOf(m_engine).RelinkAll();
    if (recompile) RecompileAll();
    if (refresh && m_engine.Session().GetCurrentModule()) {
      for (CInst* component : m_engine.Session().GetCurrentModule()->GetContents()->GetComponents())
        if (component && !component->IsContainer()) component->RefreshRules();
      PresetManagersOf(m_engine).Refresh();
    }
  }
  // Called after this method's own lock is released, so it does not itself make the listeners run
  // under the engine mutex.
  m_engine.NotifyAfterChangeListeners();
}

bool CAudioRoad::ResetAllSound() {
  // Returns true only to the call that did the reset; while the flag stays set, further calls do
  // nothing and return false.
  if (m_playState.m_resetDone.load(std::memory_order_relaxed)) return false;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_playState.ResetListeners();
    ResetVoiceManagers();
    if (IAudioOutputProcessing* output = GetAudioOutput()) {
      const DWORD passId = m_engine.Phases().NewTriggerId();
      // The initial values must be written before the init code runs, because that code works on
      // the same data block. The code itself is not relinked here.
      output->InitData(passId);
      output->RunInitCode();
    }
  }
  m_playState.m_resetDone.store(true, std::memory_order_relaxed);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The stream lists

void CAudioRoad::AddBufferedInput(IBufferedInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_bufferedInputs.Add(input);
}

void CAudioRoad::RemoveBufferedInput(IBufferedInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_bufferedInputs.Remove(input);
}

void CAudioRoad::AddStreamEndPoint(IStreamEndPoint* endPoint) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_streamEndPoints.Add(endPoint);
}

void CAudioRoad::RemoveStreamEndPoint(IStreamEndPoint* endPoint) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_streamEndPoints.Remove(endPoint);
}

void CAudioRoad::AddMainSoundProcessListener(IMainSoundProcessListener* listener) {
  // Takes no lock, unlike the other two lists: this one is walked when the main sound process is
  // replaced, not for each block.
  m_mainSoundProcessListeners.Add(listener);
}

void CAudioRoad::RemoveMainSoundProcessListener(IMainSoundProcessListener* listener) {
  m_mainSoundProcessListeners.Remove(listener);
}

// The two lists walked on the audio thread are walked under the mutex, as they change only under
// it; a walk neither copies nor allocates.
void CAudioRoad::NotifyBufferedInputs(int count) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_bufferedInputs.ForEach([count](IBufferedInput* input) { input->OnBlockStart(count); });
}

void CAudioRoad::EndStreamBlock(int count) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_streamEndPoints.ForEach([count](IStreamEndPoint* endPoint) { endPoint->OnBlockDone(count); });
}

void CAudioRoad::AllocateStreamEndPointOffsets(DWORD passId, int& size) {
  // `size` is a running total passed by reference through the end points, so the order of the list
  // decides where each one's data lies. No lock is taken here, as the rebuild already holds the
  // engine mutex.
  m_streamEndPoints.ForEach([&](IStreamEndPoint* endPoint) { endPoint->AllocateEndPointOffsets(passId, size); });
}

void CAudioRoad::CompileStreamEndPoints(DWORD passId, int stage, BYTE* buffer, int& position) {
  // Called for one stage slot at a time; `position` carries the write position in `buffer` from
  // one end point to the next.
  m_streamEndPoints.ForEach([&](IStreamEndPoint* endPoint) { endPoint->CompileEndPoint(passId, stage, buffer, position); });
}

void CAudioRoad::InitStreamEndPointData(DWORD passId, CMonoSoundProcess* process) {
  m_streamEndPoints.ForEach([&](IStreamEndPoint* endPoint) { endPoint->InitEndPointData(passId, process); });
}

void CAudioRoad::NotifyMainSoundProcessListeners() {
  // The previous process is replaced when a new one is created, so a listener must fetch the
  // pointer again and not keep the one it had.
  m_mainSoundProcessListeners.ForEach([](IMainSoundProcessListener* l) { l->OnMainSoundProcessChanged(); });
}

void IStreamEndPoint::RegisterEndPoint() {
  // Without an engine this does nothing. The engine pointer must still be the same at
  // UnregisterEndPoint, or the end point stays in the first engine's list.
  if (m_endPointSynth) AudioRoadOf(*m_endPointSynth).AddStreamEndPoint(this);
}
void IStreamEndPoint::UnregisterEndPoint() {
  if (m_endPointSynth) AudioRoadOf(*m_endPointSynth).RemoveStreamEndPoint(this);
}
void IBufferedInput::RegisterInput() {
  if (m_inputSynth) AudioRoadOf(*m_inputSynth).AddBufferedInput(this);
}
void IBufferedInput::UnregisterInput() {
  if (m_inputSynth) AudioRoadOf(*m_inputSynth).RemoveBufferedInput(this);
}
void IMainSoundProcessListener::Subscribe() {
  if (m_processSynth) AudioRoadOf(*m_processSynth).AddMainSoundProcessListener(this);
}
void IMainSoundProcessListener::Unsubscribe() {
  if (m_processSynth) AudioRoadOf(*m_processSynth).RemoveMainSoundProcessListener(this);
}

// ---------------------------------------------------------------------------------------------
// The UI thread's side

void CAudioRoad::PostUserMessage(UINT stringId) {
  // Uses a lock of its own, held only for the push, so code that already holds the engine mutex
  // can post without waiting for a message box to close.
  CSingleLock lock(&m_userMessageLock, TRUE);
  m_userMessages.push_back(stringId);
}

void CAudioRoad::ShowUserMessages() {
  std::vector<UINT> messages;
  {
    CSingleLock lock(&m_userMessageLock, TRUE);
    // Swapping empties the queue under the lock and leaves the boxes for afterwards. AfxMessageBox
    // blocks until the user answers, and a message posted meanwhile waits for the next call.
    messages.swap(m_userMessages);
  }
  for (UINT id : messages) AfxMessageBox(id, MB_OK);
}

void CAudioRoad::ReportCodeCrash() {
  // The text doubles as a latch: once a crash has been reported, later calls return here until it
  // is emptied.
  if (!m_crashText.IsEmpty()) return;
  // Comes before the lock because a block being rendered needs the engine mutex to finish;
  // stopping the devices while holding it could wait forever.
  wb::StopDeviceLayers(m_engine);
  CodeFaultRecord record;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    // Copied under the mutex, so a render can't change the record while the report is being put
    // together.
    record = GetCodeFaultRecord();
  }
  if (!record.faultAddress) return;
  m_crashText = "Stream assmembler code caused a crash\r\n";
  const BYTE* base = static_cast<const BYTE*>(record.codeBase);
  const BYTE* fault = static_cast<const BYTE*>(record.faultAddress);
  // Disassembles only when the fault lies inside the recorded code, its end excluded. For a fault
  // elsewhere the report has just the headline.
  if (base && fault >= base && fault < base + record.codeSize) {
    // The instructions before the fault (from up to 100 bytes before it, at most 400), then from
    // the faulting one on (at most 60), marked.
    const int offset = static_cast<int>(fault - base);
    // Passing `offset` as the size ends this part right before the faulting instruction. A fault
    // at offset 250 starts the listing at 150; one at offset 40 starts at 0, as std::max stops it
    // going below the buffer.
    m_crashText += wb::DisassembleToText(base, offset, std::max(0, offset - 100), 400);
    m_crashText += ">>>  ";
    // Here the fault address itself is the base, so the size is what remains: with 1000 bytes of
    // code and a fault at offset 250, that is 750.
    m_crashText += wb::DisassembleToText(fault, record.codeSize - offset, 0, 60);
  }
  wb::ShowCrashReport(m_engine);
}
