// The shared implementation of the audio outputs: rebuild, code linking, init and the
// per-sample render loop inside the fault guard.
#include "engine/AudioOutputProcessing.h"

#include <cstring>

#include "code/CodeCache.h"
#include "code/CodeFault.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/MonoSoundProcess.h"
#include "engine/Synth.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "platform/FaultGuard.h"
#include "platform/RunMode.h"

namespace {
// Message string ids: the per-sample code and the init code did not fit their buffers.
constexpr UINT kSampleCodeTooLarge = 11230;
constexpr UINT kInitCodeTooLarge = 11231;
}  // namespace

IAudioOutputProcessing::~IAudioOutputProcessing() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  delete m_mainSoundProcess;
  m_mainSoundProcess = nullptr;
  m_sampleCode = wb::CodeBuffer();
  m_initCode = wb::CodeBuffer();
  m_codeReady = false;
}

CSynth* IAudioOutputProcessing::GetEngine() {
  CInst* component = GetComponent();
  return component ? component->GetSynth() : nullptr;
}

CMonoSoundProcess* IAudioOutputProcessing::CreateSoundProcess(int dataSize) {
  delete m_mainSoundProcess;
  m_mainSoundProcess = nullptr;
  CSynth* synth = GetEngine();
  if (synth) {
    m_mainSoundProcess = new CMonoSoundProcess(synth, dataSize);
    synth->NotifyMainSoundProcessListeners();
  }
  if (CInst* component = GetComponent()) component->SetOwnSoundProcess(m_mainSoundProcess);
  return m_mainSoundProcess;
}

CMonoSoundProcess* IAudioOutputProcessing::ResetChannelMasks() {
  if (!m_mainSoundProcess || !m_mainSoundProcess->GetDataBlock()) return m_mainSoundProcess;
  std::memset(m_mainSoundProcess->GetDataBlock() + CMonoSoundProcess::kChannelMaskOffset, 0xFF, 16);
  return m_mainSoundProcess;
}

namespace {
const char* const kStageSlotNames[4] = {"stage slot 0", "stage slot 1", "stage slot 2", "stage slot 3"};
}  // namespace

bool IAudioOutputProcessing::LinkCode(DWORD passId, const int* stages, int stageCount, wb::CodeBuffer& buffer,
                                      int capacity, std::vector<CodePiece>& pieces) {
  CInst* component = GetComponent();
  CSynth* synth = component->GetSynth();
  m_staging.assign(static_cast<size_t>(std::max(capacity, 1)), 0);
  BYTE* staging = m_staging.data();
  staging[0] = 0xC3;  // ret: an empty buffer is a harmless function
  int position = 0;
  pieces.clear();
  auto piece = [&](const char* name, auto&& link) {
    const int start = position;
    link();
    pieces.push_back({name, start, position - start});
  };
  {
    wb::CodeLinkScope scope(staging, capacity);
    piece("prologue", [&] { CopyBuiltinSnippetStage(wb::kSnippetPrologue, staging, position); });
    for (int s = 0; s < stageCount; ++s) {
      piece(kStageSlotNames[stages[s] & 3], [&] {
        for (CConnectorIn* input : component->GetInputs()) input->R2L_Compile(passId, stages[s], staging, position);
        synth->CompileStreamEndPoints(passId, stages[s], staging, position);
      });
    }
    if (RunMode() == 0)
      piece("stream probe", [&] { CopyBuiltinSnippetStage(wb::kSnippetStreamProbe, staging, position); });
    piece("epilogue", [&] { CopyBuiltinSnippetStage(wb::kSnippetEpilogue, staging, position); });
  }
  if (position > capacity) return false;
  return wb::AssignCodeBuffer(buffer, staging, position);
}

void IAudioOutputProcessing::GenerateCode(DWORD passId) {
  m_codeReady = false;
  CSynth* synth = GetEngine();
  if (!m_mainSoundProcess || !synth) return;
  const int capacity = GetCodeBufferSize();
  static const int kSampleStages[] = {2, 1, 3};
  static const int kInitStages[] = {0};
  // Code that does not fit is not run: the output stays silent until the next rebuild.
  if (!LinkCode(passId, kSampleStages, 3, m_sampleCode, capacity, m_samplePieces)) {
    m_sampleCode = wb::CodeBuffer();
    synth->PostUserMessage(kSampleCodeTooLarge);
    return;
  }
  if (!LinkCode(passId, kInitStages, 1, m_initCode, capacity, m_initPieces)) {
    m_initCode = wb::CodeBuffer();
    synth->PostUserMessage(kInitCodeTooLarge);
    return;
  }
  m_staging = std::vector<BYTE>();  // the staging buffer is not kept between rebuilds
  m_codeReady = true;
}

void IAudioOutputProcessing::Rebuild() {
  CInst* component = GetComponent();
  CSynth* synth = GetEngine();
  if (!synth) return;
  const DWORD passId = synth->GetGeneration();
  int size = CMonoSoundProcess::kStreamDataOffset;
  for (CConnectorIn* input : component->GetInputs()) input->R2L_AllocateOffsets(passId, size);
  synth->AllocateStreamEndPointOffsets(passId, size);
  CreateSoundProcess(size);
  m_sampleCounter = 0;
  ResetChannelMasks();
  GenerateCode(passId);
  InitData(passId);
  RunInitCode();
}

void IAudioOutputProcessing::InitData(DWORD passId) {
  CInst* component = GetComponent();
  CSynth* synth = GetEngine();
  if (!m_mainSoundProcess || !component) return;
  for (CConnectorIn* input : component->GetInputs()) input->R2L_InitData(passId, m_mainSoundProcess);
  if (synth) synth->InitStreamEndPointData(passId, m_mainSoundProcess);
}

void IAudioOutputProcessing::RunInitCode() {
  if (m_initCode.IsEmpty() || !m_mainSoundProcess || !m_mainSoundProcess->GetDataBlock()) return;
  if (!wb::CodeMayRun()) return;
  wb::CallCodeGuarded(m_initCode.Entry(), m_sampleCounter, m_mainSoundProcess->GetDataBlock(), m_initCode.Data(),
                      m_initCode.size);
}

namespace {

// The state of one render loop, in memory, so that it survives a fault that jumps out of it.
struct RenderRun {
  IAudioOutputProcessing* output;
  CSynth* synth;
  wb::CodeEntry entry;  // null: compiled code is skipped
  BYTE* block;
  int counter;
  int index;
  int end;
  int channels;
  bool playing;
  int position;      // the play position in samples
  bool inCode;       // a fault now lies in the compiled code
};

void WriteFramePosition(BYTE* block, int position) {
  const float value = static_cast<float>(position);
  std::memcpy(block + CMonoSoundProcess::kFramePosOffset, &value, 4);
}

// One sample after another; a fault jumps out of it with the run where it stood.
void RenderSamples(void* context) {
  RenderRun& r = *static_cast<RenderRun*>(context);
  while (r.index < r.end) {
    if (r.entry) {
      r.inCode = true;
      r.entry(r.counter, r.block);
      r.inCode = false;
    }
    r.output->StoreOutputs(r.index, r.channels);
    ++r.index;
    ++r.counter;
    if (r.playing) {
      ++r.position;
      r.synth->AdvanceTransport();
      WriteFramePosition(r.block, r.position);
    }
  }
}

}  // namespace

void IAudioOutputProcessing::Process(int start, int count, int channels) {
  CSynth* synth = GetEngine();
  if (!synth) return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  const bool playing = synth->IsTransportPlaying();
  if (!m_codeReady || !m_mainSoundProcess || !m_mainSoundProcess->GetDataBlock()) return;
  RenderRun run{this,      synth, nullptr, m_mainSoundProcess->GetDataBlock(), m_sampleCounter, start, start + count,
                channels,  playing, synth->GetPlayPosition(), false};
  WriteFramePosition(run.block, run.position);
  const bool editor = RunMode() == 0;
  if (wb::CodeMayRun()) run.entry = m_sampleCode.Entry();
  wb::GuardedFault fault;
  while (!wb::RunGuarded(RenderSamples, &run, &fault)) {
    ReportCodeException(m_sampleCode.Data(), m_sampleCode.size, fault);
    // The faulting call counts as done: its sample is still stored, and the loop goes on with
    // the next one. In the editing environment compiled code is skipped from now on.
    if (editor) run.entry = nullptr;
    if (run.inCode) {
      run.inCode = false;
      StoreOutputs(run.index, run.channels);
    }
    ++run.index;
    ++run.counter;
    if (run.playing) {
      ++run.position;
      synth->AdvanceTransport();
      WriteFramePosition(run.block, run.position);
    }
  }
  m_sampleCounter = run.counter > kCounterWrap ? run.counter - kCounterWrap : run.counter;
  if (playing) synth->SetPlayPosition(run.position);
}
