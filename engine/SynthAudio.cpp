// The engine's audio road: the active output, rebuild and relink of the compiled audio,
// suspension around edits, the sound reset, the stream lists that the render paths walk, and the
// UI thread's side of code faults and code-size messages.
#include <algorithm>

#include "code/CodeFault.h"
#include "compiler/asm/Disassembler.h"
#include "engine/AsioStream.h"
#include "engine/DeviceStreams.h"
#include "engine/AudioOutputProcessing.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/Listener.h"
#include "engine/MonoSoundProcess.h"
#include "engine/StreamEndPoint.h"
#include "engine/Synth.h"
#include "engine/VstPlugin.h"
#include "model/Inst.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/VoiceInitContext.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"

// ---------------------------------------------------------------------------------------------
// The active output

IAudioOutputProcessing* CSynth::GetAudioOutput() const {
  // The host's output wins over both device outputs. ASIO comes next, and just for the engine its
  // stream plays, so another engine in the same process falls through to its own DirectSound
  // output.
  if (m_hostAudioOutput) return m_hostAudioOutput;
  // The ASIO output while the ASIO stream plays this engine.
  if (IAudioOutputProcessing* asio = wb::g_runningAsioOutput.load(); asio && wb::GetAsioStreamEngine() == this)
    return asio;
  // Null while no output is registered, so callers test the result.
  return m_directSoundOutput;
}

void CSynth::SetHostAudioOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // The render calls hold the same mutex while they render through the output, so another thread
  // cannot swap the pointer under a piece in progress.
  m_hostAudioOutput = output;
}

void CSynth::SetDirectSoundOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_directSoundOutput = output;
}

void CSynth::ForgetDirectSoundOutput(IAudioOutputProcessing* output) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // Cleared just when it is still the registered output: one that leaves after its successor was
  // set must not unregister the successor.
  if (m_directSoundOutput == output) m_directSoundOutput = nullptr;
}

CMonoSoundProcess* CSynth::GetMainSoundProcess() {
  IAudioOutputProcessing* output = GetAudioOutput();
  return output ? output->GetSoundProcess() : nullptr;
}

CMonoSoundProcess* MainSoundProcessOf(CSynth& engine) { return engine.GetMainSoundProcess(); }

int CSynth::GetSampleCounter() {
  IAudioOutputProcessing* output = GetAudioOutput();
  return output ? output->GetSampleCounter() : 0;
}

// ---------------------------------------------------------------------------------------------
// Rebuild and relink

void CSynth::RebuildAudio() {
  // A call during a suspension is dropped, not queued; ResumeEngine makes up for it when asked for
  // a full recompile.
  if (m_rebuildSuspended) return;
  IAudioOutputProcessing* output = GetAudioOutput();
  if (!output) return;
  {
    // Held from the reset to the end of the rebuild, so that no render call on another thread
    // meets half-built code. ResetVoiceManagers takes it again on this thread, so the mutex has to
    // allow nesting.
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    if (CMonoSoundProcess* process = output->GetSoundProcess()) process->Reset();
    ResetVoiceManagers();
    // The voice code first: the mixers of the main code bind its entry when they compile.
    const DWORD generation = GetGeneration();
    // The loop walks a copy, so a change to the registry during RebuildVoices cannot invalidate
    // its iterators.
    for (IPolyEngine* engine : std::vector<IPolyEngine*>(m_registries.GetPolyEngines())) engine->RebuildVoices(generation);
    output->Rebuild();
  }
  m_phases.NewTriggerId();
  // Opens RelinkAudioOutput, which does nothing until a rebuild has got this far with an output.
  m_audioCompiled = true;
}

// The listeners are called even while rebuilds are suspended, as the test for that sits in
// RebuildAudio.
void CSynth::RecompileAll() {
  Listeners<IPreCompileListener>().ForEach([](IPreCompileListener* l) { l->OnPreCompile(); });
  RebuildAudio();
}

void CSynth::ResetVoiceManagers() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  for (IPolyEngine* engine : std::vector<IPolyEngine*>(m_registries.GetPolyEngines())) engine->ClearVoices();
}

void CSynth::RelinkAudioOutput(DWORD passId) {
  if (!m_audioCompiled) return;
  IAudioOutputProcessing* output = GetAudioOutput();
  CInst* component = output ? output->GetComponent() : nullptr;
  if (component) component->L2R_ReLink(passId, 0);
}

// Pair each call with a ResumeEngine that gets the same `rebuild` and `stopDevices`: both select a
// counter that is raised here and lowered there, and a mismatch would leave the engine silent or a
// count off by one.
void CSynth::SuspendEngine(bool rebuild, bool stopDevices, bool resetVoices) {
  if (stopDevices) {
    // The device layers keep running: their blocks render silence while the engine is off (a
    // suspension may come from inside a block, which must not wait for the layer to stop).
    m_engineOffCount.fetch_add(1, std::memory_order_relaxed);
  }
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_redraws.SuspendRedraw();
    // This flag turns RebuildAudio into a no-op, and the next one does the same for ApplyChanges,
    // including its listener notification.
    m_rebuildSuspended = true;
    m_applySuspended = true;
    if (resetVoices) ResetVoiceManagers();
  }
  if (!rebuild) ++m_quietSuspendCount;
}

void CSynth::ResumeEngine(bool rebuild, bool stopDevices, bool repaint, bool fullRecompile) {
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_redraws.ResumeRedraw();
    // Must be cleared before RecompileAll below, because RebuildAudio returns at once while it is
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
      // One id serves the voices and the main output, so both relinks belong to the same pass.
      const DWORD passId = m_phases.NewTriggerId();
      CSingleLock lock(&GlobalEngineMutex(), TRUE);
      for (IPolyEngine* engine : std::vector<IPolyEngine*>(m_registries.GetPolyEngines())) engine->RelinkVoices(passId);
      RelinkAudioOutput(passId);
    }
    // LATER(drawing): repaint the visible schematic window under the paint lock when `repaint`.
    (void)repaint;
    if (IVstPlugin* host = m_host.GetHostInterface()) host->OnProgramChanged();
  }
}

void CSynth::ApplyChanges(bool recompile, bool relinkWireless, bool refresh) {
  if (m_applySuspended) return;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    // Wireless links are renewed before the recompile, so that the new code is built from the
    // current links.
    if (relinkWireless) m_registries.RelinkAllWirelessOutputs();
    if (recompile) RecompileAll();
    if (refresh && m_session.Get().GetCurrentModule()) {
      for (CInst* component : m_session.Get().GetCurrentModule()->GetContents()->GetComponents())
        if (component && !component->IsContainer()) component->RefreshRules();
      m_registries.RefreshPresetManagers();
    }
  }
  // Called after the block above has let its lock go, so this function does not hold the mutex
  // while the listeners run.
  NotifyAfterChangeListeners();
}

// Returns true when it did the reset and false when m_resetDone shows that one has already been
// done. A second call with the flag still set therefore costs one atomic read and leaves the
// voices alone.
bool CSynth::ResetAllSound() {
  if (m_playState.m_resetDone.load(std::memory_order_relaxed)) return false;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_playState.ResetListeners();
    ResetVoiceManagers();
    if (IAudioOutputProcessing* output = GetAudioOutput()) {
      const DWORD passId = m_phases.NewTriggerId();
      // The data is initialised before the init code runs, so that what the init code writes is
      // not overwritten.
      output->InitData(passId);
      output->RunInitCode();
    }
  }
  // Set even when there is no output: the listeners and voices have been reset all the same.
  m_playState.m_resetDone.store(true, std::memory_order_relaxed);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The stream lists

void CSynth::AddBufferedInput(IBufferedInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_bufferedInputs.Add(input);
}

void CSynth::RemoveBufferedInput(IBufferedInput* input) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_bufferedInputs.Remove(input);
}

void CSynth::AddStreamEndPoint(IStreamEndPoint* endPoint) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_streamEndPoints.Add(endPoint);
}

void CSynth::RemoveStreamEndPoint(IStreamEndPoint* endPoint) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_streamEndPoints.Remove(endPoint);
}

void CSynth::AddMainSoundProcessListener(IMainSoundProcessListener* listener) {
  m_mainSoundProcessListeners.Add(listener);
}

void CSynth::RemoveMainSoundProcessListener(IMainSoundProcessListener* listener) {
  m_mainSoundProcessListeners.Remove(listener);
}

// The two lists walked on the audio thread are walked under the mutex, as they change only under
// it; a walk neither copies nor allocates.
void CSynth::NotifyBufferedInputs(int count) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_bufferedInputs.ForEach([count](IBufferedInput* input) { input->OnBlockStart(count); });
}

void CSynth::EndStreamBlock(int count) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_streamEndPoints.ForEach([count](IStreamEndPoint* endPoint) { endPoint->OnBlockDone(count); });
}

// `size` goes by reference from one end point to the next, in list order, so each can take its
// place after the earlier ones. The walk takes no mutex itself; the caller has to keep the list
// from changing meanwhile.
void CSynth::AllocateStreamEndPointOffsets(DWORD passId, int& size) {
  m_streamEndPoints.ForEach([&](IStreamEndPoint* endPoint) { endPoint->AllocateEndPointOffsets(passId, size); });
}

// Runs one compile stage over the whole list, with `position` as the shared write position in
// `buffer`. The locking rule of AllocateStreamEndPointOffsets holds here too.
void CSynth::CompileStreamEndPoints(DWORD passId, int stage, BYTE* buffer, int& position) {
  m_streamEndPoints.ForEach([&](IStreamEndPoint* endPoint) { endPoint->CompileEndPoint(passId, stage, buffer, position); });
}

void CSynth::InitStreamEndPointData(DWORD passId, CMonoSoundProcess* process) {
  m_streamEndPoints.ForEach([&](IStreamEndPoint* endPoint) { endPoint->InitEndPointData(passId, process); });
}

void CSynth::NotifyMainSoundProcessListeners() {
  m_mainSoundProcessListeners.ForEach([](IMainSoundProcessListener* l) { l->OnMainSoundProcessChanged(); });
}

// Does nothing for an end point without an engine. A registered one must unregister before it is
// destroyed, as EndStreamBlock calls through the listed pointer.
void IStreamEndPoint::RegisterEndPoint() {
  if (m_endPointSynth) m_endPointSynth->AddStreamEndPoint(this);
}
void IStreamEndPoint::UnregisterEndPoint() {
  if (m_endPointSynth) m_endPointSynth->RemoveStreamEndPoint(this);
}
void IBufferedInput::RegisterInput() {
  if (m_inputSynth) m_inputSynth->AddBufferedInput(this);
}
void IBufferedInput::UnregisterInput() {
  if (m_inputSynth) m_inputSynth->RemoveBufferedInput(this);
}
void IMainSoundProcessListener::Subscribe() {
  if (m_processSynth) m_processSynth->AddMainSoundProcessListener(this);
}
void IMainSoundProcessListener::Unsubscribe() {
  if (m_processSynth) m_processSynth->RemoveMainSoundProcessListener(this);
}

// ---------------------------------------------------------------------------------------------
// The UI thread's side

void CSynth::PostUserMessage(UINT stringId) {
  // A lock of its own, so that a poster does not wait for the engine mutex.
  CSingleLock lock(&m_userMessageLock, TRUE);
  m_userMessages.push_back(stringId);
}

void CSynth::OnUiTimer() {
  std::vector<UINT> messages;
  {
    CSingleLock lock(&m_userMessageLock, TRUE);
    // Emptying the queue first lets the boxes open without the lock; otherwise a poster would wait
    // until the user dismissed them. A timer tick arriving while a box is open does not find the
    // same messages again.
    messages.swap(m_userMessages);
  }
  for (UINT id : messages) AfxMessageBox(id, MB_OK);
  m_midi.ReportMidiSendFailure();
  if (wb::HasCodeFault()) ReportCodeCrash();
}

void CSynth::ReportCodeCrash() {
  // The text doubles as the "already reported" mark, since OnUiTimer calls this on each tick while
  // a fault is held.
  if (!m_crashText.IsEmpty()) return;
  // Done before the mutex is taken: a device block needs that mutex to finish, so waiting for the
  // layer while holding it could hang.
  wb::StopDeviceLayers(*this);
  CodeFaultRecord record;
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    record = GetCodeFaultRecord();
  }
  // Leaves m_crashText empty, so a later tick can still report.
  if (!record.faultAddress) return;
  m_crashText = "Stream assmembler code caused a crash\r\n";
  const BYTE* base = static_cast<const BYTE*>(record.codeBase);
  const BYTE* fault = static_cast<const BYTE*>(record.faultAddress);
  // A fault outside the compiled code gets the heading without a listing. The end is exclusive:
  // with codeSize 500, offsets 0 to 499 qualify.
  if (base && fault >= base && fault < base + record.codeSize) {
    // The instructions before the fault (from up to 100 bytes before it, at most 400), then from
    // the faulting one on (at most 60), marked.
    const int offset = static_cast<int>(fault - base);
    // With the fault at offset 250 the listing starts at 150 and stops at 250; at offset 40 the
    // start is held at 0. The second listing then has codeSize - offset bytes left, 250 of 500 in
    // the first case.
    m_crashText += wb::DisassembleToText(base, offset, std::max(0, offset - 100), 400);
    m_crashText += ">>>  ";
    m_crashText += wb::DisassembleToText(fault, record.codeSize - offset, 0, 60);
  }
  wb::ShowCrashReport(*this);
}
