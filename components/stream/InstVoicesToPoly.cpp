// The poly engine: voice events, the voice code and its rebuilds.
#include "components/stream/InstVoicesToPoly.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/CodeFault.h"
#include "compiler/asm/Disassembler.h"
#include "engine/AudioRoad.h"
#include "engine/CodeCache.h"
#include "engine/EnginePhases.h"
#include "engine/PolyEngines.h"
#include "engine/GlobalEngineMutex.h"
#include "model/Connector.h"
#include "model/Link.h"

namespace db = wb::datablock;

namespace {
// Message string ids: the voice code and the voice init code did not fit their buffers.
constexpr UINT kVoiceCodeTooLarge = 11228;
constexpr UINT kVoiceInitCodeTooLarge = 11227;

// The offsets of the eight outputs in every voice block.
constexpr int kOutputOffsets[8] = {db::kNoteFrequencyOffset, db::kNoteNumberOffset, db::kVelocityOffset,
                                   db::kGateOffset,          db::kTriggerOffset,    db::kTagsOffset,
                                   db::kChannelIdOffset,     db::kNoteIdOffset};

// Restores the sample counter that the voice position snippet saved.
const char* RestoreCounterText() { return wb::kBuildCodeTarget == CODE_TARGET_X64 ? "pop rcx;" : "pop ecx;"; }
}  // namespace

// The component joins the synth's list of poly engines here and again in Register, so one that
// Unregister has taken out can be put back. Without a synth that step is skipped, and L2R_Voices
// then turns every event down.
CInstVoicesToPoly::CInstVoicesToPoly(int typeId, CInstCustom* parent, Gdiplus::PointF position)
    : CInst(typeId, parent, position), IVoiceProcessor(GetSynth()), m_manager(GetSynth()) {
  GetNoteFrequencyTable();
  if (CSynth* synth = GetSynth()) PolyEnginesOf(*synth).Add(this);
  IVoiceProcessor::Subscribe();
  AddToParentRegisterList();
}

// Detach runs first, so the voices are gone and the engine has dropped this poly engine before any
// code buffer is freed. The copies and loops made from the voice code go before the code itself,
// all under the mutex.
CInstVoicesToPoly::~CInstVoicesToPoly() {
  Detach();
  IVoiceProcessor::Unsubscribe();
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_voiceCopy.Clear();
  m_voiceLoop.Clear();
  m_voiceSumLoops.clear();
  m_voiceCode = wb::CodeBuffer();
  m_initCode = wb::CodeBuffer();
}

// May run twice, from Unregister and then from the destructor: the second pass finds m_endPoints
// already empty and tells nobody.
void CInstVoicesToPoly::Detach() {
  CSynth* synth = GetSynth();
  if (synth) {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_manager.ClearVoices();
    PolyEnginesOf(*synth).Remove(this);
    // The loop below walks a copy of the set, so a ForgetEndPoint call made meanwhile can erase
    // from m_endPoints without breaking the iteration. While the synth is closing, the end points
    // are not told.
    if (!PhasesOf(*synth).IsClosing())
      for (IPolyStreamEndPoint* endPoint : CStreamEndPoints(m_endPoints)) endPoint->RemoveVoiceEngine(this);
  }
  m_endPoints.clear();
}

// Erases by value, so a second call, or one for an end point that was not collected, changes
// nothing.
void CInstVoicesToPoly::ForgetEndPoint(IPolyStreamEndPoint* endPoint) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_endPoints.erase(endPoint);
}

void CInstVoicesToPoly::Unregister(CInst*) {
  Detach();
  IVoiceProcessor::Unsubscribe();
}

// The end points that Detach dropped do not come back here. Until the next RebuildVoices or
// RelinkVoices collects them, m_endPoints is empty and L2R_Voices returns 0.
void CInstVoicesToPoly::Register(CInst*) {
  if (CSynth* synth = GetSynth()) PolyEnginesOf(*synth).Add(this);
  IVoiceProcessor::Subscribe();
}

int CInstVoicesToPoly::R2L_GetOffset(DWORD, WORD outIndex) { return outIndex < 8 ? kOutputOffsets[outIndex] : 0; }

CString CInstVoicesToPoly::R2L_GetString(DWORD, WORD) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  return m_manager.GetDebugText();
}

// ---------------------------------------------------------------------------------------------
// Voice events

int CInstVoicesToPoly::L2R_Voices(DWORD, CVoiceEvent* event, int kind, WORD) {
  // The result is 1 when the event reached a lane and 0 otherwise: no end points, no synth, a null
  // event, no voice to be had, an unknown kind or a voice id that no lane holds.
  CSynth* synth = GetSynth();
  if (m_endPoints.empty() || !synth || !event) return 0;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  if (kind == wb::voice::kStart) {
    // A start fills a free lane of an existing voice before a new voice is allocated, so up to
    // four notes share one block. The note fields are written first, then the context and the init
    // code work on the lane.
    if (CVoiceManager::LaneRef free = m_manager.FindFreeLane(); free.voice) {
      free.voice->StartLane(free.lane, *event);
      m_context.InitVoiceLane(NewTriggerId(), free.voice->GetBlock(), free.lane);
      RunVoiceInitCode(free.voice->GetBlock(), free.voice->GetBlockSize(), free.lane);
      return 1;
    }
    CVoice* voice = m_manager.AllocateVoice();
    if (!voice) return 0;
    voice->StartLane(0, *event);
    // Only lane 0 carries the note, but the init code below runs over the whole block, so the data
    // of lanes 1 to 3 is written before it.
    for (int k = 1; k < 4; ++k) voice->WriteLaneData(k);
    m_context.InitVoice(NewTriggerId(), voice->GetBlock());
    // Lane -1 lets the init code work on the block directly: in a new voice no other lane is
    // sounding that has to be preserved.
    RunVoiceInitCode(voice->GetBlock(), voice->GetBlockSize(), -1);
    return 1;
  }
  // The remaining kinds act on a note that already has a lane. This range check is what lets the
  // default case below stand for kKill, so no other kind may lie between kRestart and kKill.
  if (kind < wb::voice::kRestart || kind > wb::voice::kKill) return 0;
  const CVoiceManager::LaneRef found = m_manager.FindLaneByVoiceId(event->voiceId);
  if (!found.voice) return 0;
  switch (kind) {
    case wb::voice::kRestart: found.voice->RestartLane(found.lane, *event); break;
    case wb::voice::kContinue: found.voice->ContinueLane(found.lane, *event); break;
    case wb::voice::kRelease: found.voice->ReleaseLane(found.lane); break;
    default: found.voice->KillLane(found.lane); break;
  }
  return 1;
}

void CInstVoicesToPoly::RunVoiceInitCode(BYTE* block, int size, int lane) {
  // When the end points linked no stage 0 code, the buffer holds just the prologue and epilogue
  // and the call is spared. A block under 16 bytes has not even one group of four lanes.
  if (m_initCodeEmpty || m_initCode.IsEmpty() || !block || size < 16) return;
  if (!wb::CodeMayRun()) return;
  if (lane < 0) {
    wb::CallCodeGuarded(m_initCode.Entry(), 0, block, m_initCode.Data(), m_initCode.size);
    return;
  }
  // The init code runs on a copy; only this lane's words go back, so the other three lanes keep
  // sounding.
  const size_t bytes = (static_cast<size_t>(size) + 15) & ~size_t{15};
  // The size is rounded up because aligned_alloc wants a multiple of the alignment: 12870 bytes
  // become 12880.
  BYTE* scratch = static_cast<BYTE*>(std::aligned_alloc(16, bytes));
  if (!scratch) return;
  std::memcpy(scratch, block, static_cast<size_t>(size));
  wb::CallCodeGuarded(m_initCode.Entry(), 0, scratch, m_initCode.Data(), m_initCode.size);
  // Each 16-byte group holds one 32-bit word per lane. For lane 2 this copies bytes 8 to 11, then
  // 24 to 27, and so on; what the init code wrote for the other lanes is dropped with the scratch
  // block.
  for (int i = 0; i < size / 16; ++i) std::memcpy(block + 16 * i + 4 * lane, scratch + 16 * i + 4 * lane, 4);
  std::free(scratch);
}

// The generation is marked before the entry is looked up, so with no voice code the first caller
// gets null and later callers of that generation do too.
wb::CodeEntry CInstVoicesToPoly::TakeVoiceCode(DWORD generation) {
  if (generation == m_handedOutGeneration) return nullptr;
  m_handedOutGeneration = generation;
  return GetVoiceEntry();
}

void CInstVoicesToPoly::SetVoiceValue(int offset, float value) {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_manager.SetValueInAllVoices(offset, value);
}

void CInstVoicesToPoly::ClearVoices() {
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  m_manager.ClearVoices();
}

void CInstVoicesToPoly::SweepFinishedVoices() { m_manager.SweepFinishedVoices(); }

// ---------------------------------------------------------------------------------------------
// Rebuild and relink

void CInstVoicesToPoly::CollectEndPoints(DWORD generation) {
  // Collecting into one set means an end point reached through several outputs is served once.
  // Standalone and inactive ones are then filtered out.
  CStreamEndPoints found;
  for (CConnectorOut* output : m_outputs) output->L2R_GetPolyStreamEndPoints(generation, &found);
  CStreamEndPoints kept;
  for (IPolyStreamEndPoint* endPoint : found)
    if (!endPoint->IsStandalone() && endPoint->IsActive()) kept.insert(endPoint);
  // End points served until now but no longer kept are told before the set is replaced. New ones
  // learn of this engine from the caller, through SetVoiceEngine.
  for (IPolyStreamEndPoint* endPoint : m_endPoints)
    if (!kept.count(endPoint)) endPoint->RemoveVoiceEngine(this);
  m_endPoints = std::move(kept);
}

bool CInstVoicesToPoly::LinkBuffer(const int* stages, int stageCount, bool voicePosition, wb::CodeBuffer& buffer,
                                   bool& empty, int* stagesStart, int* stagesEnd) {
  // The code is linked into a staging buffer first, so the target buffer changes only once the
  // final length is known. The minimum of 1 keeps the vector non-empty when the capacity is 0.
  const int capacity = GetCodeBufferSize();
  std::vector<BYTE> staging(static_cast<size_t>(std::max(capacity, 1)), 0);
  int position = 0;
  {
    wb::CodeLinkScope scope(staging.data(), capacity);
    CopyBuiltinSnippetStage(wb::kSnippetPrologue, staging.data(), position);
    if (voicePosition) CopyBuiltinSnippetStage(wb::kSnippetVoicePosition, staging.data(), position);
    const int before = position;
    // Stages form the outer loop, so all end points finish one stage before the next begins. With
    // stages 2, 1, 3 and end points A and B the order is A2 B2 A1 B1 A3 B3.
    for (int s = 0; s < stageCount; ++s)
      for (IPolyStreamEndPoint* endPoint : m_endPoints) endPoint->Compile(m_generation, stages[s], staging.data(), position);
    // Empty means that the stages added nothing, although the prologue and epilogue are still
    // linked.
    empty = position == before;
    if (stagesStart) *stagesStart = before;
    if (stagesEnd) *stagesEnd = position;
    // This pop pairs with the counter saved by the voice position snippet, so it must follow the
    // last stage and precede the epilogue, and the stages must leave the stack as they found it.
    if (voicePosition) CopyCachedSnippetStage(RestoreCounterText(), staging.data(), position);
    CopyBuiltinSnippetStage(wb::kSnippetEpilogue, staging.data(), position);
  }
  // False means only that the code did not fit. If AssignCodeBuffer fails below, the code is
  // marked empty but the result stays true, so the caller posts no size message.
  if (position > capacity) {
    buffer = wb::CodeBuffer();
    empty = true;
    return false;
  }
  if (!wb::AssignCodeBuffer(buffer, staging.data(), position)) empty = true;
  return true;
}

void CInstVoicesToPoly::GenerateCode(DWORD generation) {
  CSynth* synth = GetSynth();
  static const int kVoiceStages[] = {2, 1, 3};
  static const int kInitStages[] = {0};
  m_generation = generation;
  // Code that does not fit is not run: the section stays silent until the next rebuild.
  int stagesStart = 0, stagesEnd = 0;
  // LinkBuffer stands first in the condition so that it runs even without a synth; only the
  // message needs one.
  if (!LinkBuffer(kVoiceStages, 3, true, m_voiceCode, m_voiceCodeEmpty, &stagesStart, &stagesEnd) && synth)
    AudioRoadOf(*synth).PostUserMessage(kVoiceCodeTooLarge);
  m_voiceCodeBuilt = true;
  // These were made from the previous voice code, so they go before new ones are built. The sum
  // loops are made again on request, which is why the stage bounds are kept in members.
  m_voiceCopy.Clear();
  m_voiceLoop.Clear();
  m_voiceSumLoops.clear();
  m_stagesStart = stagesStart;
  m_stagesEnd = stagesEnd;
  if (!m_voiceCodeEmpty && m_voiceCopyEnabled) {
    m_voiceCopy.Make(m_voiceCode, stagesStart, stagesEnd);
    int from = 0, to = 0, at = 0;
    std::vector<BYTE> loop = wb::LinkVoiceLoop(m_voiceCode, stagesStart, stagesEnd, from, to, at);
    // If no loop could be linked, m_voiceLoop stays empty and GetVoiceLoop falls back to the
    // general loop that calls the entry.
    if (!loop.empty()) m_voiceLoop.MakeAround(std::move(loop), m_voiceCode, from, to, at, stagesStart, stagesEnd);
  }
  if (!LinkBuffer(kInitStages, 1, false, m_initCode, m_initCodeEmpty) && synth)
    AudioRoadOf(*synth).PostUserMessage(kVoiceInitCodeTooLarge);
  m_initCodeBuilt = true;
  for (IPolyStreamEndPoint* endPoint : m_endPoints) endPoint->OnRebuilt(generation);
}

wb::CodeEntry CInstVoicesToPoly::GetVoiceSumLoop(int slot) {
  if (m_voiceCodeEmpty) return nullptr;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  auto entry = [](const SumLoop& made) { return made.loop.IsEmpty() ? wb::EachVoiceSumLoop() : made.loop.Entry(); };
  for (const auto& made : m_voiceSumLoops)
    if (made->slot == slot) return entry(*made);
  // The slot is recorded even if no loop can be made for it, so later calls find it and get the
  // general sum loop without linking again. A negative slot, or an empty m_voiceLoop, ends up
  // there too.
  auto made = std::make_unique<SumLoop>();
  made->slot = slot;
  if (slot >= 0 && !m_voiceLoop.IsEmpty()) {
    int from = 0, to = 0, at = 0;
    std::vector<BYTE> loop = wb::LinkVoiceLoop(m_voiceCode, m_stagesStart, m_stagesEnd, from, to, at, slot);
    if (!loop.empty()) made->loop.MakeAround(std::move(loop), m_voiceCode, from, to, at, m_stagesStart, m_stagesEnd);
  }
  m_voiceSumLoops.push_back(std::move(made));
  return entry(*m_voiceSumLoops.back());
}

// Both passes fill the same context: the first with selectedRoutesOnly set, the second without it
// and under a new trigger id. The owner is set again in between because the end points receive the
// context by pointer and can change it.
void CInstVoicesToPoly::RunInitPasses() {
  m_context.Reset();
  m_context.active = true;
  m_context.passId = NewTriggerId();
  m_context.owner = this;
  m_context.selectedRoutesOnly = true;
  for (IPolyStreamEndPoint* endPoint : m_endPoints) endPoint->InitSound(m_context.passId, &m_context);
  m_context.owner = this;
  m_context.selectedRoutesOnly = false;
  const DWORD second = NewTriggerId();
  for (IPolyStreamEndPoint* endPoint : m_endPoints) endPoint->InitSound(second, &m_context);
}

void CInstVoicesToPoly::RebuildVoices(DWORD generation) {
  CSynth* synth = GetSynth();
  // The generation test makes a repeated call for the same generation do nothing.
  if (!synth || !AudioRoadOf(*synth).IsAudioActive() || generation == m_generation) return;
  m_generation = generation;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  AudioRoadOf(*synth).SetRelinking(true);
  PhasesOf(*synth).SetPolyCompile(true);
  CollectEndPoints(generation);
  // Stream data starts behind the fixed fields of the block. Each end point moves size on by what
  // it takes, so the final value is the data size of a voice.
  int size = db::kStreamDataOffset;
  for (IPolyStreamEndPoint* endPoint : m_endPoints) {
    endPoint->SetVoiceEngine(this);
    endPoint->AllocateOffsets(generation, size);
  }
  m_dataSize = size;
  // The order matters: the offsets must be settled before the stages are compiled against them,
  // and the init passes must have filled m_context before the manager rebuilds from it.
  GenerateCode(generation);
  RunInitPasses();
  PhasesOf(*synth).SetPolyCompile(false);
  m_manager.Rebuild(4, m_context, m_dataSize);
  AudioRoadOf(*synth).SetRelinking(false);
}

void CInstVoicesToPoly::RelinkVoices(DWORD generation) {
  CSynth* synth = GetSynth();
  if (!synth || !AudioRoadOf(*synth).GetMainSoundProcess() || AudioRoadOf(*synth).IsRebuildSuspended() || !AudioRoadOf(*synth).IsAudioActive() ||
      generation == m_generation)
    return;
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  AudioRoadOf(*synth).SetRelinking(true);
  PhasesOf(*synth).SetPolyCompile(true);
  // Unlike RebuildVoices, a relink allocates no offsets and leaves m_dataSize alone, so the new
  // code works on the existing block layout.
  CollectEndPoints(generation);
  for (IPolyStreamEndPoint* endPoint : m_endPoints) endPoint->SetVoiceEngine(this);
  GenerateCode(generation);
  RunInitPasses();
  PhasesOf(*synth).SetPolyCompile(false);
  m_manager.Rebuild(0, m_context, 0);
  AudioRoadOf(*synth).SetRelinking(false);
  for (IPolyStreamEndPoint* endPoint : CStreamEndPoints(m_endPoints)) {
    endPoint->ReLink(generation);
    endPoint->OnRebuilt(generation);
  }
  m_manager.ForceReleaseStages();
}

void CInstVoicesToPoly::OnVoicesRerouted() {
  std::vector<int> ids;
  ids.reserve(64);
  {
    CSingleLock lock(&GlobalEngineMutex(), TRUE);
    m_manager.CollectVoiceIds(ids);
  }
  // The mutex is free while the input is asked which notes it still holds, as that question
  // travels through other components. A voice started meanwhile is not in ids and so is not
  // stopped.
  if (ids.empty()) return;
  wb::VoiceIdList held;
  if (CConnectorIn* input = GetInput(0)) input->R2L_VoiceGetIds(NewTriggerId(), &held);
  CSingleLock lock(&GlobalEngineMutex(), TRUE);
  // With ids 3, 5 and 8 and held ids 3 and 8, only 5 is stopped. If there is no input 0, held
  // stays empty and every collected id is stopped.
  for (int id : ids)
    if (std::find(held.begin(), held.end(), id) == held.end()) m_manager.StopVoiceId(id, true);
}

CString CInstVoicesToPoly::GetCodeInfoText() const {
  if (!m_voiceCodeBuilt) return "No compiled yet";
  CString text = FormatString("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n", m_dataSize, m_initCode.size,
                              m_voiceCode.size);
  text += "***** Init ***** \r\n";
  if (!m_initCode.IsEmpty()) text += wb::DisassembleToText(m_initCode.Data(), m_initCode.size, 0, 400);
  text += "\r\n***** Sample Rate ***** \r\n";
  if (!m_voiceCode.IsEmpty()) text += wb::DisassembleToText(m_voiceCode.Data(), m_voiceCode.size, 0, 400);
  return text;
}
