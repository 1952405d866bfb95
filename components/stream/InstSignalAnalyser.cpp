// The signal analyser.
#include "components/stream/InstSignalAnalyser.h"

#include <x86intrin.h>

#include <algorithm>
#include <cstring>

#include "catalogue/ConnectorTypes.h"
#include "code/CodeFault.h"
#include "code/DataBlock.h"
#include "compiler/asm/Disassembler.h"
#include "engine/AudioRoad.h"
#include "engine/CodeCache.h"
#include "engine/PolyEngines.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/VoiceManager.h"
#include "model/Connector.h"
#include "model/InstCustom.h"
#include "model/ModuleContents.h"
#include "model/VoiceInitContext.h"
#include "platform/MessageBox.h"
#include "platform/RunMode.h"

namespace {
enum SignalAnalyserPin { kStream = 0, kSamples = 1, kAnalyse = 2 };
enum OutPin { kValues = 0, kListing = 1, kCycles = 2 };
constexpr int kListingInstructions = 400;
}  // namespace

CInstSignalAnalyser::CInstSignalAnalyser(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position) {
  AddToParentRegisterList();
  QueueForAfterLoad();
}

CInstSignalAnalyser::~CInstSignalAnalyser() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  Forget();
}

// The destructor and Unregister take the engine mutex before calling this, and CompileAndInit gets
// here under the lock of L2R_TriggerId, so the code is not dropped while the audio thread renders.
void CInstSignalAnalyser::Forget() {
  m_compiled = false;
  m_sampleCode = wb::CodeBuffer();
  m_initCode = wb::CodeBuffer();
}

void CInstSignalAnalyser::Unregister(CInst*) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  Forget();
}

void CInstSignalAnalyser::ClaimPolyInput(DWORD passId) {
  // A pass can arrive more than once; only its first arrival makes the claim.
  if (passId == m_relinkPassId) return;
  m_relinkPassId = passId;
  // Only a component of the live schematic, standing in its module's list at its own index.
  CInstCustom* parent = GetParent();
  const CModuleContents* contents = parent ? parent->GetContents() : nullptr;
  if (!contents) return;
  const std::vector<CInst*>& list = contents->GetComponents();
  const int index = GetIndex();
  if (index < 0 || static_cast<size_t>(index) >= list.size() || list[static_cast<size_t>(index)] != this) return;
  if (CConnectorIn* input = GetInput(kStream)) input->R2L_SetInOutType(NewTriggerId(), ConnectorTypes::Poly);
}

void CInstSignalAnalyser::AfterLoad() { ClaimPolyInput(NewTriggerId()); }

void CInstSignalAnalyser::L2R_ReLink2(DWORD passId, WORD) { ClaimPolyInput(passId); }

void CInstSignalAnalyser::L2R_TriggerId(DWORD, WORD inIndex) {
  if (inIndex != kAnalyse || !m_synth) return;
  // The audio thread renders under the same mutex: it waits while the section compiles and runs.
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // A new id of its own: stream components that remember their last pass would skip offsets and
  // code if an old id came round again.
  const DWORD passId = NewTriggerId();
  ClaimPolyInput(passId);
  CompileAndInit(passId);
}

// Links prologue, the given stages in their order and epilogue into a staging buffer, then hands
// the finished bytes to buffer. On false the caller has to drop both codes, as CompileAndInit does
// with Forget.
bool CInstSignalAnalyser::LinkStages(DWORD passId, const int* stages, int stageCount, wb::CodeBuffer& buffer,
                                     const char* what) {
  CConnectorIn* input = GetInput(kStream);
  std::vector<BYTE> staging(kCodeBufferSize, 0xC3);  // ret: unwritten code returns
  int position = 0;
  {
    // Every append is bounded by the buffer: code that does not fit is counted, not written.
    wb::CodeLinkScope scope(staging.data(), kCodeBufferSize);
    CopyBuiltinSnippetStage(wb::kSnippetPrologue, staging.data(), position);
    for (int s = 0; s < stageCount; ++s)
      if (input) input->R2L_Compile(passId, stages[s], staging.data(), position);
    CopyBuiltinSnippetStage(wb::kSnippetEpilogue, staging.data(), position);
  }
  // The position goes on counting past the end of the buffer, so here it is the size the code
  // would need, and the message can name it.
  if (position > kCodeBufferSize) {
    AfxMessageBox(FormatString("CInstSignalAnalyser::PolyStreamEndPointCompileAndInit> error: the %s code needs %d "
                               "bytes, more than the %d bytes of its buffer: nothing is run",
                               what, position, kCodeBufferSize),
                  MB_OK);
    buffer = wb::CodeBuffer();
    return false;
  }
  // Only a warning: the code fits and is still used.
  if (position > kCodeWarningSize)
    AfxMessageBox("CInstSignalAnalyser::PolyStreamEndPointCompileAndInit> error: using more than 90000 bytes", MB_OK);
  if (!wb::AssignCodeBuffer(buffer, staging.data(), position)) {
    AfxMessageBox("CInstSignalAnalyser::PolyStreamEndPointCompileAndInit> error: no memory for the code", MB_OK);
    return false;
  }
  return true;
}

bool CInstSignalAnalyser::CompileAndInit(DWORD passId) {
  CConnectorIn* input = GetInput(kStream);
  if (!input) return false;
  Forget();
  // Stream data starts behind the fixed head of the block. The allocation moves size on past each
  // variable, so afterwards it is the data size a voice needs, and it has to be complete before
  // code is linked against the offsets.
  int size = wb::datablock::kStreamDataOffset;
  input->R2L_AllocateOffsets(passId, size);
  // The order is the order of execution within one per-sample call: stage 2, then 1, then 3. Stage
  // 0 becomes a separate code that RunAnalysis calls once before the first sample.
  static const int kSampleStages[] = {2, 1, 3};
  static const int kInitStages[] = {0};
  // If the per-sample code fails, the init code is not linked at all; Forget then clears whichever
  // half was made, and the listing trigger makes readers fetch the now empty text.
  const bool linked = LinkStages(passId, kSampleStages, 3, m_sampleCode, "per-sample") &&
                      LinkStages(passId, kInitStages, 1, m_initCode, "initialisation");
  if (!linked) {
    Forget();
    if (CConnectorOut* listing = GetOutput(kListing)) listing->SendTrigger(passId);
    return false;
  }
  // Set before the trigger, because R2L_GetString answers with an empty text until then.
  m_compiled = true;
  if (CConnectorOut* listing = GetOutput(kListing)) listing->SendTrigger(passId);
  // Runs before the voice engines are rebuilt, as the rebuild lays the section out anew while the
  // two codes linked above match the present offsets.
  AnalyseOneVoice(passId, size);
  // The analysis laid the section out for itself: the voice engines, which may play it too, lay
  // their sections out again (their voices keep playing).
  if (m_synth && AudioRoadOf(*m_synth).IsAudioCompiled())
    for (IPolyEngine* engine : std::vector<IPolyEngine*>(PolyEnginesOf(*m_synth).GetAll())) engine->RebuildVoices(NewTriggerId());
  return true;
}

// Sets up a single voice apart from the playing ones: the inputs fill the context, the voice
// manager is built from it, and InitVoice then prepares the voice's own block. The manager is
// local, so the block lasts only for this call and RunAnalysis must copy out what it needs.
void CInstSignalAnalyser::AnalyseOneVoice(DWORD passId, int dataSize) {
  CConnectorIn* input = GetInput(kStream);
  CVoiceInitContext context;
  context.Reset();
  context.active = true;
  context.passId = passId;
  input->R2L_InitSound(passId, &context);
  CVoiceManager voices(m_synth);
  voices.Rebuild(1, context, dataSize);
  CVoice* voice = voices.AllocateVoice();
  // Without a voice the earlier results stay as they are and no result trigger is sent.
  if (!voice || !voice->GetBlock()) return;
  BYTE* block = voice->GetBlock();
  context.InitVoice(passId, block);
  // Only lane 0 is active.
  const int lanes[4] = {-1, 0, 0, 0};
  // -1 has all 32 bits set and so works as a full mask for lane 0, while the zeros switch off the
  // other three.
  std::memcpy(block + wb::datablock::kChannelMaskOffset, lanes, sizeof lanes);
  RunAnalysis(passId, block, voice->GetBlockSize());
}

void CInstSignalAnalyser::RunAnalysis(DWORD passId, BYTE* block, int blockSize) {
  const DWORD triggerId = NewTriggerId();
  CConnectorIn* samples = GetInput(kSamples);
  int n = samples ? samples->GetInt(triggerId) : 0;
  // An unlinked, zero or negative sample count still gives one sample, so the arrays are never
  // empty after a run.
  n = std::clamp(n, 1, kMaxSamples);
  m_sampleCount = n;
  std::vector<float> values(static_cast<size_t>(n), 0.0f);
  std::vector<unsigned long long> cycles(static_cast<size_t>(n), 0);
  // In the editing environment a recorded fault stops every call until it is cleared.
  if (wb::CodeMayRun()) wb::CallCodeGuarded(m_initCode.Entry(), 0, block, m_initCode.Data(), m_initCode.size);
  CConnectorIn* input = GetInput(kStream);
  // The offset is asked for with the pass id of the allocation, not with the trigger id used for
  // reading the sample count.
  const int offset = input ? input->GetOffset(passId) : 0;
  // All 4 bytes of the float must lie in the block: in a block of 64 bytes offset 60 passes and 61
  // does not. Otherwise the values stay 0 and only the cycles are measured.
  const bool inBlock = offset >= 0 && offset + 4 <= blockSize;
  for (int j = 0; j < n; ++j) {
    // The count is raw counter ticks and includes the check and the guarded call around the code.
    // Once a fault stops the calls, the loop still runs to its end: the remaining entries time
    // only the check, and the value left in the block is repeated.
    const unsigned long long start = __rdtsc();
    if (wb::CodeMayRun()) wb::CallCodeGuarded(m_sampleCode.Entry(), j, block, m_sampleCode.Data(), m_sampleCode.size);
    cycles[static_cast<size_t>(j)] = __rdtsc() - start;
    // Copied after the second clock reading, so that it does not count towards the cycles.
    if (inBlock) std::memcpy(&values[static_cast<size_t>(j)], block + offset, 4);
  }
  m_values = std::move(values);
  // The counts become floats, which hold whole numbers exactly only up to 16,777,216; larger ones
  // are rounded.
  m_cycles.assign(cycles.begin(), cycles.end());
  // Both arrays are stored before the first trigger and both triggers share one id, so a listener
  // that reads the two outputs gets values and cycles of the same run.
  const DWORD sent = NewTriggerId();
  if (CConnectorOut* output = GetOutput(kValues)) output->SendTrigger(sent);
  if (CConnectorOut* output = GetOutput(kCycles)) output->SendTrigger(sent);
}

void CInstSignalAnalyser::L2R_GetPolyStreamEndPoints(DWORD, CStreamEndPoints* collector, WORD inIndex) {
  if (inIndex == kStream && collector) collector->insert(this);
}

// Hands out the members themselves, so their contents change with the next analysis.
wb::FloatArray* CInstSignalAnalyser::R2L_GetFloatArray(DWORD, WORD outIndex) {
  if (outIndex == kValues) return &m_values;
  if (outIndex == kCycles) return &m_cycles;
  return nullptr;
}

CString CInstSignalAnalyser::R2L_GetString(DWORD, WORD) {
  if (!m_compiled) return CString();
  CString text = "***** Init ***** \r\n";
  text += wb::DisassembleToText(m_initCode.Data(), m_initCode.size, 0, kListingInstructions);
  text += "\r\n***** Sample Rate ***** \r\n";
  text += wb::DisassembleToText(m_sampleCode.Data(), m_sampleCode.size, 0, kListingInstructions);
  return text;
}
