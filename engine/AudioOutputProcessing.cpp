// The shared implementation of the audio outputs: rebuild, code linking, init and the
// per-sample render loop inside the fault guard.
#include "engine/AudioOutputProcessing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "code/CodeFault.h"
#include "code/CompiledCode.h"
#include "engine/AudioRoad.h"
#include "engine/CodeCache.h"
#include "engine/GlobalEngineMutex.h"
#include "engine/LinkedCodeReading.h"
#include "engine/MonoSoundProcess.h"
#include "engine/SlotRegisters.h"
#include "engine/StoredValueForwarding.h"
#include "engine/VoiceLoops.h"
#include "model/Connector.h"
#include "model/Inst.h"
#include "platform/FaultGuard.h"
#include "platform/Mutex.h"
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
  m_runCode = wb::CodeBuffer();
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
    AudioRoadOf(*synth).NotifyMainSoundProcessListeners();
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
        AudioRoadOf(*synth).CompileStreamEndPoints(passId, stages[s], staging, position);
      });
    }
    if (RunMode() == 0)
      piece("stream probe", [&] { CopyBuiltinSnippetStage(wb::kSnippetStreamProbe, staging, position); });
    piece("epilogue", [&] { CopyBuiltinSnippetStage(wb::kSnippetEpilogue, staging, position); });
  }
  if (position > capacity) return false;
  return wb::AssignCodeBuffer(buffer, staging, position);
}

namespace {

using wb::Emit;
using wb::EmitInt;

constexpr BYTE kFrameCounter = offsetof(wb::RunFrame, counter);
constexpr BYTE kFrameIndex = offsetof(wb::RunFrame, index);
constexpr BYTE kFrameEnd = offsetof(wb::RunFrame, end);
constexpr BYTE kFrameLimit = offsetof(wb::RunFrame, limit);
static_assert(kFrameCounter == 0 && kFrameIndex == 4 && kFrameEnd == 8 && kFrameLimit == 12);

}  // namespace

namespace wb {

// The prologue; rbx, rsi and rdi saved (the stages keep them, as every call must) with rdi
// holding the frame, the index in a register (x64: r15, x86: ebx) and esi the counter (x64: the
// counter less the index, which the loop adds to give the counter); then for
// each sample the counter into ecx and the block into rdx (unless the stages read no general
// register but rbp: then neither; nor the block where they leave rdx alone), the stages, the stores of the channels
// at the index, and the index and counter advanced, the index written back to the frame (the
// counter once the loop ends: it is the starting counter plus the samples done); the registers
// restored and the epilogue. On x86 the frame comes on the stack and the epilogue's ret takes it
// off (ret 4, as the convention has the callee do). The stages' stored values are forwarded in
// place; each table read of the stages keeps its push rcx and pop rcx in place, its SSE form or a
// jump to it between them.
//
// On x64 the loop also keeps r12 to r15, which no stage names and every call keeps: the first
// channel's source and destination in r12 and r13, the frame in r14 and the index in r15. The
// loop runs to the frame's limit without looking at afterSample: the end, or with afterSample
// the next sample, after which afterSample is called and the limit moved on by one. When the
// stages pass control nowhere but through themselves (no call leaves the buffer), the index is
// written to the frame only where the loop leaves (the fault detour's stub writes it from r15
// too), and the limit stays in r11, which no stage names and no call can then change. Eight
// pushes keep the stack as a per-sample call has it (and aligned for the call of afterSample,
// which keeps rbx, rsi, rdi, rbp and r12 to r15 as every call of this convention does).
std::vector<BYTE> LinkRunLoop(const BYTE* prologue, int prologueSize, const BYTE* stages, int stagesSize,
                              const BYTE* epilogue, int epilogueSize, int channels, int* stagesAt,
                              std::vector<RunMove>* moves, int* keptCount, const std::vector<int>* visible,
                              LateSlots* late, int* copiedFirst, const RunPassObserver* observer,
                              CodeSpan* data) {
  CodeSpan quietBits;
  auto told = [observer, &quietBits](const char* pass, const std::vector<BYTE>& code, bool whole) {
    if (observer && *observer) (*observer)(pass, code, whole ? quietBits : CodeSpan{}, whole);
  };
  // The index only in r15 between the loop's exits: a fault in the stages takes the detour.
  const bool registerIndex = kLinkedX64 && late && StaysInStretch(stages, stagesSize);
  // The copies of one slot into another at the stages' start made before the loop and after
  // afterSample (which may write the block), the rest in the loop: its stored values forwarded
  // and its slots kept in registers, in place.
  const int copied = LeadingSlotCopies(stages, stagesSize);
  if (copiedFirst) *copiedFirst = copied;
  const std::vector<BYTE> copies(stages, stages + copied);
  std::vector<BYTE> body(stages + copied, stages + stagesSize);
  if (observer) {
    told("the stages as linked", std::vector<BYTE>(stages, stages + stagesSize), false);
    told("the leading slot copies taken out of the loop", body, false);
  }
  // The copies further on, made with the leading ones and jumped over in the loop; a fault goes
  // back to the caller, which gives their targets the old values back (RestoreCopiedSlots).
  std::vector<InnerSlotCopy> inner;
  if (registerIndex) inner = InnerSlotCopies(stages, stagesSize, copied);
  // The blocks a kind runs every few samples that may run once a run (checked against the slots
  // the loop holds in registers once it is laid out).
  std::vector<SteadyBlock> steady;
  if (registerIndex) steady = SteadyBlocks(stages, stagesSize, copied, inner);
  // The registers computed from slots the loop never writes, made with the copies.
  std::vector<SteadyValue> values;
  if (registerIndex) values = SteadyValues(stages, stagesSize, copied, inner);
  if (!inner.empty()) {
    SkipInnerSlotCopies(body, inner, copied);
    told("the inner slot copies taken out of the loop", body, false);
  }
  stagesSize -= copied;
  ForwardStoredValues(body, 0, stagesSize);
  told("stored values forwarded", body, false);
  const std::vector<std::pair<int, int>> tableReads = FindTableReadSpans(body.data(), stagesSize);
  // The channels that may store from a kept slot's register (x64): their offsets, -1 for others.
  std::vector<int> channelSlots;
  if (kLinkedX64 && late && visible)
    for (int c = 0; c < channels; ++c)
      channelSlots.push_back(c < static_cast<int>(visible->size()) ? (*visible)[static_cast<size_t>(c)] : -1);
  KeptSlots keptSlots = KeepSlotsInRegisters(body, 0, stagesSize, tableReads, channelSlots);
  told("slots kept in registers", body, false);
  const std::vector<KeptSlot>& kept = keptSlots.slots;
  if (keptCount) *keptCount = static_cast<int>(kept.size());
  std::vector<int> channelRegisters(channelSlots.size(), -1);
  for (size_t c = 0; c < channelSlots.size(); ++c) {
    for (const KeptSlot& k : kept)
      if (k.slot == channelSlots[c]) channelRegisters[c] = k.reg;
    for (const KeptSlot& k : keptSlots.storedLast)
      if (k.slot == channelSlots[c]) channelRegisters[c] = k.reg;
    if (channelRegisters[c] < 0) channelSlots[c] = -1;
  }
  if (std::none_of(channelSlots.begin(), channelSlots.end(), [](int slot) { return slot >= 0; })) channelSlots.clear();
  // Not a slot held only from its first store in each sample and stored after every sample: the
  // loop never reads its register before that store. (A late one is stored again when the run
  // ends, and afterSample may have changed its register.)
  auto loadKept = [&](std::vector<BYTE>& code) {
    for (const KeptSlot& k : kept)
      if (!k.everySample) EmitSlotLoad(code, k);
  };
  // The kept slots stored back after every sample (read there from outside the stages), and the
  // late ones, stored when the run ends and before afterSample. A late slot's register holds what
  // the per-sample code leaves in the block at every instruction of the loop (nothing in the
  // stages reads the block but through the names of its slots), except where a table read's
  // SSE form borrows it: a slot in a borrowed register is never late; and one held only from its
  // first store is late only where nothing before that store may fault.
  std::vector<KeptSlot> eachSample, lateSlots;
  for (const KeptSlot& k : kept) {
    bool read = false;  // by a channel from the block
    if (visible)
      for (size_t c = 0; c < visible->size(); ++c)
        read = read || ((*visible)[c] >= k.slot && (*visible)[c] < k.slot + 16 &&
                        (c >= channelSlots.size() || channelSlots[c] < 0));
    const bool seen =
        !late || keptSlots.unnamedReads || read || k.everySample || BorrowedByTableReads(k.reg, !tableReads.empty());
    (seen ? eachSample : lateSlots).push_back(k);
  }
  // A late slot need not be in the block at a table read: a fault there takes the detour.
  for (SlotStores& before : keptSlots.beforeTableReads)
    before.stores.erase(std::remove_if(before.stores.begin(), before.stores.end(),
                                       [&lateSlots](const KeptSlot& k) {
                                         return std::any_of(lateSlots.begin(), lateSlots.end(),
                                                            [&k](const KeptSlot& l) { return l.slot == k.slot; });
                                       }),
                        before.stores.end());
  // The registers from 8 up that the loop takes: every call of this convention keeps the caller's
  // (xmm6 and xmm7 are kept by the prologue and epilogue).
  std::vector<int> saved;
  for (const KeptSlot& k : kept)
    if (k.reg >= 8) saved.push_back(k.reg);
  const int savedSize = 16 * static_cast<int>(saved.size());
  constexpr int kPointer = kLinkedX64 ? 8 : 4;
  // An access of a pointer of the frame, [rdi+disp32] (REX.W on x64, with `rex` more bits).
  auto frameAccess = [&](std::vector<BYTE>& code, BYTE op, BYTE modrm, size_t offset, BYTE rex = 0) {
    if (kLinkedX64) code.push_back(0x48 | rex);
    Emit(code, {op, modrm});
    EmitInt(code, static_cast<int>(offset));
  };
  // The index register's forms: a store into the frame and a load from it (x64: r15d through rdi,
  // or `base` 6 for r14), an increment and a compare with a field of the frame.
  auto indexAccess = [&](std::vector<BYTE>& code, BYTE op, BYTE field, int base = 7) {
    if (kLinkedX64) Emit(code, {static_cast<BYTE>(base == 7 ? 0x44 : 0x45), op, static_cast<BYTE>(0x78 | base), field});
    else Emit(code, {op, 0x5F, field});     // [edi+field], ebx
  };
  // Where the stages pass control only through themselves, r11 (which no stage names) holds the
  // limit instead of the frame, so that the loop's compare reads no memory.
  auto limitNext = [&](std::vector<BYTE>& code) {  // the limit: the sample after the index
    if (registerIndex) {
      Emit(code, {0x45, 0x8D, 0x5F, 0x01});  // lea r11d,[r15+1]
      return;
    }
    Emit(code, {0x41, 0x8D, 0x47, 0x01});  // lea eax,[r15+1]
    Emit(code, {0x89, 0x47, kFrameLimit});  // mov [rdi+limit],eax
  };
  auto jumpTo = [&](std::vector<BYTE>& code, std::initializer_list<BYTE> op, int target) {
    Emit(code, op);
    EmitInt(code, target - static_cast<int>(code.size() + 4));
  };
  auto jumpFrom = [&](std::vector<BYTE>& code, std::initializer_list<BYTE> op) {
    Emit(code, op);
    EmitInt(code, 0);
    return static_cast<int>(code.size());
  };
  auto land = [&](std::vector<BYTE>& code, int from) {
    const int rel = static_cast<int>(code.size()) - from;
    std::memcpy(code.data() + from - 4, &rel, 4);
  };
  // afterSample with the frame: the late slots stored first, the kept ones loaded again after it
  // (it may write the block and change xmm0..xmm7).
  auto callAfterSample = [&](std::vector<BYTE>& code) {
    for (const KeptSlot& k : lateSlots) EmitSlotStore(code, k);
    frameAccess(code, 0x8B, 0x87, offsetof(RunFrame, afterSample));  // mov rax,[rdi+afterSample]
    if (kLinkedX64) code.push_back(0x48);
    Emit(code, {0x89, 0xF9});                  // mov rcx,rdi
    if (kLinkedX64) Emit(code, {0x48, 0x83, 0xEC, 0x20});  // sub rsp,32 (the callee's home space)
    Emit(code, {0xFF, 0xD0});                  // call rax
    if (kLinkedX64) Emit(code, {0x48, 0x83, 0xC4, 0x20});  // add rsp,32
    loadKept(code);
  };
  // The copies: before the first sample, and again where a sample follows afterSample.
  // The inner ones keep their targets' old values in the frame first, with the index of the sample
  // they are made for.
  auto makeCopies = [&](std::vector<BYTE>& code) {
    code.insert(code.end(), copies.begin(), copies.end());
    for (size_t k = 0; k < inner.size(); ++k) {
      const InnerSlotCopy& c = inner[k];
      EmitSlotLoad(code, {c.reg, c.to});
      Emit(code, {0x0F, 0x11, static_cast<BYTE>(0x87 | (c.reg << 3))});  // movups [rdi+copiedOver[k]],xmm(reg)
      EmitInt(code, static_cast<int>(offsetof(RunFrame, copiedOver) + 16 * k));
      EmitSlotLoad(code, {c.reg, c.from});
      EmitSlotStore(code, {c.reg, c.to});
    }
    if (!inner.empty()) {
      Emit(code, {0x44, 0x89, 0xBF});  // mov [rdi+copiedAt],r15d
      EmitInt(code, static_cast<int>(offsetof(RunFrame, copiedAt)));
    }
    for (size_t k = 0; k < steady.size(); ++k) {
      Emit(code, {0xC7, 0x87});  // mov dword [rdi+steadyRan[k]],0
      EmitInt(code, static_cast<int>(offsetof(RunFrame, steadyRan) + 4 * k));
      EmitInt(code, 0);
    }
    for (size_t k = 0; k < values.size(); ++k) {
      const SteadyValue& v = values[k];
      code.insert(code.end(), stages + v.at, stages + v.at + v.size);
      Emit(code, {0x0F, 0x11, static_cast<BYTE>(0x87 | (v.reg << 3))});  // movups [rdi+steadyValues[k]],xmm(reg)
      EmitInt(code, static_cast<int>(offsetof(RunFrame, steadyValues) + 16 * k));
    }
  };
  auto testAfterSample = [&](std::vector<BYTE>& code) {
    frameAccess(code, 0x83, 0xBF, offsetof(RunFrame, afterSample));  // cmp qword [rdi+afterSample],0
    code.push_back(0x00);
  };

  std::vector<BYTE> code(prologue, prologue + prologueSize);
  if constexpr (kLinkedX64) {
    Emit(code, {0x53, 0x56, 0x57, 0x57});    // push rbx; push rsi; push rdi; push rdi
    Emit(code, {0x41, 0x54, 0x41, 0x55, 0x41, 0x56, 0x41, 0x57});  // push r12; push r13; push r14; push r15
    Emit(code, {0x4C, 0x89, 0xC7});          // mov rdi,r8
    Emit(code, {0x4D, 0x89, 0xC6});          // mov r14,r8
  } else {
    Emit(code, {0x53, 0x56, 0x57});          // push ebx; push esi; push edi
    // mov edi,[esp+20]: the frame, past the three pushes, the prologue's push ebp and the return
    Emit(code, {0x8B, 0x7C, 0x24, static_cast<BYTE>(16 + 4)});
  }
  indexAccess(code, 0x8B, kFrameIndex);      // mov r15d (ebx),[rdi+index]
  Emit(code, {0x8B, 0x77, kFrameCounter});   // mov esi,[rdi+counter]
  if (kLinkedX64) Emit(code, {0x44, 0x29, 0xFE});  // sub esi,r15d: the counter less the index
  if (kLinkedX64 && channels > 0) {
    frameAccess(code, 0x8B, 0xA7, offsetof(RunFrame, sources), 0x04);       // mov r12,[rdi+sources[0]]
    frameAccess(code, 0x8B, 0xAF, offsetof(RunFrame, destinations), 0x04);  // mov r13,[rdi+destinations[0]]
  }
  if (savedSize) {
    Emit(code, {0x48, 0x81, 0xEC});          // sub rsp,16*saved
    EmitInt(code, savedSize);
    for (size_t j = 0; j < saved.size(); ++j)  // movups [rsp+16j],xmm(reg)
      Emit(code, {0x44, 0x0F, 0x11, static_cast<BYTE>(0x44 | ((saved[j] & 7) << 3)), 0x24, static_cast<BYTE>(16 * j)});
  }
  makeCopies(code);
  loadKept(code);
  if constexpr (kLinkedX64) {
    if (registerIndex) Emit(code, {0x44, 0x8B, 0x5F, kFrameEnd});  // mov r11d,[rdi+end]
    else Emit(code, {0x8B, 0x47, kFrameEnd});  // mov eax,[rdi+end]
    testAfterSample(code);
    Emit(code, {0x74, 0x04});                // jz past the lea
    limitNext(code);
  }
  const int loop = static_cast<int>(code.size());
  // Stages that read no general register but rbp are given neither the counter nor the block;
  // those that leave rdx alone (nor pass control out) not the block.
  if (!ReadsNoGeneralRegister(body.data(), stagesSize)) {
    if (kLinkedX64) Emit(code, {0x42, 0x8D, 0x0C, 0x3E});  // lea ecx,[rsi+r15]
    else Emit(code, {0x89, 0xF1});           // mov ecx,esi
    if (!LeavesRdxAlone(body.data(), stagesSize)) {
      if (kLinkedX64) code.push_back(0x48);
      Emit(code, {0x89, 0xEA});              // mov rdx,rbp
    }
  }
  const int stagesStart = static_cast<int>(code.size());
  if (stagesAt) *stagesAt = stagesStart;
  code.insert(code.end(), body.begin(), body.end());
  // The kept slots that the channels may read back into the block.
  for (const KeptSlot& k : eachSample) EmitSlotStore(code, k);
  for (int c = 0; c < channels; ++c) {
    if (c < static_cast<int>(channelRegisters.size()) && channelRegisters[static_cast<size_t>(c)] >= 0) {
      const int reg = channelRegisters[static_cast<size_t>(c)];
      // movss [r13+r15*4],xmm(reg), or through rcx for the other channels
      if (c > 0) frameAccess(code, 0x8B, 0x8F, offsetof(RunFrame, destinations) + kPointer * c);  // mov rcx,[rdi+destinations[c]]
      Emit(code, {0xF3, static_cast<BYTE>(0x42 | (reg >= 8 ? 4 : 0) | (c == 0 ? 1 : 0)), 0x0F, 0x11});
      if (c == 0) Emit(code, {static_cast<BYTE>(0x44 | ((reg & 7) << 3)), 0xBD, 0x00});
      else Emit(code, {static_cast<BYTE>(0x04 | ((reg & 7) << 3)), 0xB9});
      continue;
    }
    if (kLinkedX64 && c == 0) {
      Emit(code, {0x41, 0x8B, 0x04, 0x24});        // mov eax,[r12]
      Emit(code, {0x43, 0x89, 0x44, 0xBD, 0x00});  // mov [r13+r15*4],eax
      continue;
    }
    frameAccess(code, 0x8B, 0x87, offsetof(RunFrame, sources) + kPointer * c);  // mov rax,[rdi+sources[c]]
    Emit(code, {0x8B, 0x00});                                                               // mov eax,[rax]
    frameAccess(code, 0x8B, 0x8F, offsetof(RunFrame, destinations) + kPointer * c);  // mov rcx,[rdi+destinations[c]]
    if (kLinkedX64) Emit(code, {0x42, 0x89, 0x04, 0xB9});  // mov [rcx+r15*4],eax
    else Emit(code, {0x89, 0x04, 0x99});                   // mov [ecx+ebx*4],eax
  }
  if constexpr (kLinkedX64) {
    Emit(code, {0x41, 0xFF, 0xC7});              // inc r15d
    if (!registerIndex) indexAccess(code, 0x89, kFrameIndex);  // mov [rdi+index],r15d
    if (registerIndex) Emit(code, {0x45, 0x39, 0xDF});  // cmp r15d,r11d
    else indexAccess(code, 0x3B, kFrameLimit);   // cmp r15d,[rdi+limit]
    jumpTo(code, {0x0F, 0x8C}, loop);            // jl loop
    if (registerIndex) indexAccess(code, 0x89, kFrameIndex);  // mov [rdi+index],r15d
    testAfterSample(code);
    const int none = jumpFrom(code, {0x0F, 0x84});  // jz done
    callAfterSample(code);
    indexAccess(code, 0x3B, kFrameEnd);          // cmp r15d,[rdi+end]
    const int ended = jumpFrom(code, {0x0F, 0x8D});  // jge done
    makeCopies(code);
    limitNext(code);
    jumpTo(code, {0xE9}, loop);                  // jmp loop
    land(code, none);
    land(code, ended);
  } else {
    Emit(code, {0xFF, 0xC3, 0xFF, 0xC6});        // inc ebx; inc esi
    indexAccess(code, 0x89, kFrameIndex);        // mov [edi+index],ebx
    testAfterSample(code);
    const int none = jumpFrom(code, {0x0F, 0x84});  // jz past the call
    callAfterSample(code);
    int ended = 0;
    if (!copies.empty()) {
      Emit(code, {0x3B, 0x5F, kFrameEnd});       // cmp ebx,[edi+end]
      ended = jumpFrom(code, {0x0F, 0x8D});      // jge past the copies
      makeCopies(code);
    }
    land(code, none);
    if (ended) land(code, ended);
    Emit(code, {0x3B, 0x5F, kFrameEnd});         // cmp ebx,[edi+end]
    jumpTo(code, {0x0F, 0x8C}, loop);            // jl loop
  }
  if (kLinkedX64) Emit(code, {0x42, 0x8D, 0x04, 0x3E});  // lea eax,[rsi+r15]
  Emit(code, {0x89, static_cast<BYTE>(kLinkedX64 ? 0x47 : 0x77), kFrameCounter});  // mov [rdi+counter],eax (esi)
  for (const KeptSlot& k : lateSlots) EmitSlotStore(code, k);
  const int liveEnd = static_cast<int>(code.size());
  if (savedSize) {
    for (size_t j = 0; j < saved.size(); ++j)  // movups xmm(reg),[rsp+16j]
      Emit(code, {0x44, 0x0F, 0x10, static_cast<BYTE>(0x44 | ((saved[j] & 7) << 3)), 0x24, static_cast<BYTE>(16 * j)});
    Emit(code, {0x48, 0x81, 0xC4});          // add rsp,16*saved
    EmitInt(code, savedSize);
  }
  if constexpr (kLinkedX64) {
    Emit(code, {0x41, 0x5F, 0x41, 0x5E, 0x41, 0x5D, 0x41, 0x5C});  // pop r15; pop r14; pop r13; pop r12
    Emit(code, {0x5F, 0x5F, 0x5E, 0x5B});    // pop rdi; pop rdi; pop rsi; pop rbx
    code.insert(code.end(), epilogue, epilogue + epilogueSize);
  } else {
    Emit(code, {0x5F, 0x5E, 0x5B});          // pop edi; pop esi; pop ebx
    // The epilogue, its ret taking the frame off the stack.
    const bool ret = epilogueSize > 0 && epilogue[epilogueSize - 1] == 0xC3;
    code.insert(code.end(), epilogue, epilogue + epilogueSize - (ret ? 1 : 0));
    Emit(code, {0xC2, 0x04, 0x00});          // ret 4
  }
  const int outOfLine = static_cast<int>(code.size());
  told("the run loop laid out", code, true);
  quietBits = ReadTablesBySse(code, stagesStart, stagesSize, moves, &keptSlots.beforeTableReads);
  if (data) *data = quietBits;
  told("table reads by SSE", code, true);
  if (late) {
    *late = LateSlots();
    late->channelSlots = channelSlots;
    late->copies = inner;
    if (!lateSlots.empty() || registerIndex) {
      // The detour's stub: the late slots into the block and the index into the frame, then a
      // fault of its own.
      late->slots = lateSlots;
      late->live[0][0] = loop;
      late->live[0][1] = liveEnd;
      late->live[1][0] = outOfLine;
      late->live[1][1] = static_cast<int>(code.size());
      late->stub = static_cast<int>(code.size());
      for (const KeptSlot& k : lateSlots) EmitSlotStore(code, k);
      if (registerIndex) indexAccess(code, 0x89, kFrameIndex, 6);  // mov [r14+index],r15d
      Emit(code, {0x0F, 0x0B});  // ud2
      told("the late slots' detour", code, true);
    }
  }
  // The steady blocks that the registers holding slots leave as they are: each one's test and
  // branch become a jump out of line, where the test is made as before and then the frame's flag,
  // set before the block first runs: a run's later samples go past it (the flags after the block
  // are written before they are read, so that they may differ there).
  if (!steady.empty()) {
    // What the loop reads between samples of the registers below 8 the stages hold to their end
    // (one held from a slot's first store is stored again after the block on every way, and one
    // the stages store a slot from last is read after the block, which SteadyBlocks has seen).
    int readBetween = 0;
    for (const KeptSlot& k : kept)
      if (k.reg < 8 && !k.fromStore) readBetween |= 1 << k.reg;
    std::vector<SteadyBlock> taken;
    for (const SteadyBlock& block : steady) {
      // A slot the block writes that a register holds only from its first store in each sample
      // would miss its store on the samples that go past the block.
      const bool fromStore = std::any_of(kept.begin(), kept.end(), [&block](const KeptSlot& k) {
        return k.fromStore && std::any_of(block.writes.begin(), block.writes.end(), [&k](const std::pair<int, int>& w) {
                 return w.first < k.slot + 16 && k.slot < w.second;
               });
      });
      if (!fromStore && (block.liveAtEnd & readBetween) == 0)
        taken.push_back({block.at - copied, block.end - copied, 0, {}});
    }
    for (size_t k = 0; k < taken.size(); ++k) {
      const int at = stagesStart + taken[k].at;
      const int ran = static_cast<int>(offsetof(RunFrame, steadyRan) + 4 * k);
      const int stubAt = static_cast<int>(code.size());
      const std::vector<BYTE> test(code.begin() + at, code.begin() + at + 6);  // test ecx,mask
      code.insert(code.end(), test.begin(), test.end());
      const int end = stagesStart + taken[k].end;
      jumpTo(code, {0x0F, 0x85}, end);         // jne past the block
      Emit(code, {0x41, 0x83, 0xBE});          // cmp dword [r14+steadyRan[k]],0
      EmitInt(code, ran);
      code.push_back(0x00);
      jumpTo(code, {0x0F, 0x85}, end);         // jne past the block
      Emit(code, {0x41, 0xC7, 0x86});          // mov dword [r14+steadyRan[k]],1
      EmitInt(code, ran);
      EmitInt(code, 1);
      jumpTo(code, {0xE9}, at + kSteadyTestSize);  // jmp into the block
      code[static_cast<size_t>(at)] = 0xE9;    // jmp to the stub, no-operations never run behind it
      const int rel = stubAt - (at + 5);
      std::memcpy(code.data() + at + 1, &rel, 4);
      WriteNops(code.data() + at + 5, kSteadyTestSize - 5);
    }
    // A short jump over copies made before the loop (no-operations behind it up to its target)
    // that lands on a block's jump out of line goes on there at once.
    for (const SteadyBlock& block : taken) {
      const int out = stagesStart + block.at;
      WalkLinkedCode(code.data() + stagesStart, stagesSize, [&](int at, int length) {
        BYTE* p = code.data() + stagesStart + at;
        if (length != 2 || p[0] != 0xEB || stagesStart + at + 2 + static_cast<signed char>(p[1]) != out) return true;
        const int skipped = out - (stagesStart + at);
        bool nops = skipped >= 5;
        for (int n = 2; nops && n < skipped;) {
          const int step = LinkedInstructionLength(p, skipped, n);
          nops = step > 0 && IsNop(p + n, step);
          n += step;
        }
        if (!nops) return true;
        const int target = out + 5 + ReadCodeInt(code.data() + out + 1);
        p[0] = 0xE9;
        const int rel = target - (stagesStart + at + 5);
        std::memcpy(p + 1, &rel, 4);
        WriteNops(p + 5, skipped - 5);
        return true;
      });
    }
    if (late) late->steadyBlocks = static_cast<int>(taken.size());
    if (!taken.empty()) told("steady blocks run once a run", code, true);
  }
  // The steady values: a load from the frame in the loop, and a jump over the rest.
  for (size_t k = 0; k < values.size(); ++k) {
    const SteadyValue& v = values[k];
    BYTE* p = code.data() + stagesStart + v.at - copied;
    BYTE load[kSteadyLoadSize] = {0x41, 0x0F, 0x10, static_cast<BYTE>(0x86 | (v.reg << 3))};  // movups xmm(reg),[r14+disp32]
    const int field = static_cast<int>(offsetof(RunFrame, steadyValues) + 16 * k);
    std::memcpy(load + 4, &field, 4);
    std::memcpy(p, load, kSteadyLoadSize);
    const int rest = v.size - kSteadyLoadSize;
    if (rest >= 2) {
      p[kSteadyLoadSize] = 0xEB;  // jmp over the rest
      p[kSteadyLoadSize + 1] = static_cast<BYTE>(rest - 2);
      WriteNops(p + kSteadyLoadSize + 2, rest - 2);
    } else {
      WriteNops(p + kSteadyLoadSize, rest);
    }
  }
  if (late) late->steadyValues = static_cast<int>(values.size());
  if (!values.empty()) told("steady values made before the loop", code, true);
  return code;
}

}  // namespace wb

// The run buffer: the per-sample buffer's prologue, its stages and probe in the loop, its
// epilogue.
void IAudioOutputProcessing::LinkRunCode(DWORD passId, int channels) {
  m_runCode = wb::CodeBuffer();
  m_runChannels = 0;
  m_runKeptSlots = 0;
  m_runCopied = 0;
  m_runVoiceCalls = 0;
  m_runVoiceCollects = 0;
  m_runLate = wb::LateSlots();
  m_runData = wb::CodeSpan();
  if (channels < 0 || channels > kMaxHostAudioChannels || m_samplePieces.size() < 2) return;
  // What the channels read after every sample: the slots their inputs read.
  std::vector<int> visible;
  CInst* component = GetComponent();
  for (int c = 0; c < channels && c < component->GetInputCount(); ++c)
    visible.push_back(component->GetInput(c)->GetOffset(passId));
  const CodePiece& prologue = m_samplePieces.front();
  const CodePiece& epilogue = m_samplePieces.back();
  const int stagesStart = prologue.start + prologue.size;
  const BYTE* staging = m_staging.data();
  std::vector<BYTE> code =
      wb::LinkRunLoop(staging + prologue.start, prologue.size, staging + stagesStart, epilogue.start - stagesStart,
                      staging + epilogue.start, epilogue.size, channels, &m_runStageStart, &m_runMoves,
                      &m_runKeptSlots, &visible, &m_runLate, &m_runCopied, &m_runPassObserver, &m_runData);
  // The run's loop holds the stages from `copied` on.
  m_runStageShift = m_runStageStart - (stagesStart + m_runCopied);
  m_runStageEnd = m_runStageStart + (epilogue.start - stagesStart - m_runCopied);
  m_runVoiceCalls = wb::CallVoicesAtOnce(code, m_runStageStart, m_runStageEnd - m_runStageStart, &m_runVoiceCollects);
  if (m_runVoiceCalls && m_runPassObserver) m_runPassObserver("voice loops", code, m_runData, true);
  if (wb::AssignCodeBuffer(m_runCode, code.data(), static_cast<int>(code.size()))) m_runChannels = channels;
}

bool IAudioOutputProcessing::ChannelsReadNoLateSlot(int channels, const float* const* sources) const {
  const auto block = reinterpret_cast<uintptr_t>(m_mainSoundProcess->GetDataBlock());
  const std::vector<int>& fromRegisters = m_runLate.channelSlots;
  for (int c = 0; c < channels; ++c) {
    const auto source = reinterpret_cast<uintptr_t>(sources[c]);
    if (c < static_cast<int>(fromRegisters.size()) && fromRegisters[static_cast<size_t>(c)] >= 0) {
      if (source != block + static_cast<uintptr_t>(fromRegisters[static_cast<size_t>(c)])) return false;
      continue;
    }
    for (const wb::KeptSlot& k : m_runLate.slots)
      if (source + sizeof(float) > block + k.slot && source < block + k.slot + 16) return false;
  }
  return true;
}

void IAudioOutputProcessing::ReportSampleFault(const wb::GuardedFault& fault) {
  // A fault in a copy of a voice buffer is told at the same instruction of the listed buffer.
  wb::GuardedFault plain = fault;
  plain.address = wb::PlainCodeAddress(fault.address);
  ReportCodeException(m_sampleCode.Data(), m_sampleCode.size, plain);
}

const BYTE* IAudioOutputProcessing::RunFaultInSampleCode(const void* address) const {
  const BYTE* run = m_runCode.Data();
  const BYTE* at = static_cast<const BYTE*>(address);
  if (!run || at < run || at >= run + m_runCode.size) return nullptr;
  for (const wb::RunMove& move : m_runMoves)
    if (at >= run + move.runStart && at < run + move.runEnd)
      return m_sampleCode.Data() + (m_runStageStart - m_runStageShift) + move.stagesOffset;  // from the loop's part
  if (at < run + m_runStageStart || at >= run + m_runStageEnd) return nullptr;
  return m_sampleCode.Data() + (at - run - m_runStageShift);
}

void IAudioOutputProcessing::ReportRunFault(const wb::GuardedFault& fault, const wb::RunFrame& frame, BYTE* block) {
  const BYTE* plain = ReportRunFault(fault);
  if (!plain) return;
  const int stages = RunStagesInSampleCode();
  const int offset = static_cast<int>(plain - m_sampleCode.Data()) - stages;
  wb::RestoreCopiedSlots(m_runLate, frame, offset, block);
  wb::CompleteFaultedTableRead(m_sampleCode.Data() + stages, m_samplePieces.back().start - stages, offset, block);
}

const BYTE* IAudioOutputProcessing::ReportRunFault(const wb::GuardedFault& fault) {
  const BYTE* run = m_runCode.Data();
  const BYTE* at = static_cast<const BYTE*>(fault.address);
  // Outside the run buffer (code it called, a voice buffer) the fault is told as a per-sample call
  // tells it; in the loop's own instructions against the run buffer.
  if (!run || at < run || at >= run + m_runCode.size) {
    ReportSampleFault(fault);
    return nullptr;
  }
  wb::GuardedFault moved = fault;
  moved.address = RunFaultInSampleCode(fault.address);
  if (moved.address)
    ReportCodeException(m_sampleCode.Data(), m_sampleCode.size, moved);
  else
    ReportCodeException(run, m_runCode.size, fault);
  return static_cast<const BYTE*>(moved.address);
}

namespace wb {
void RestoreCopiedSlots(const LateSlots& late, const RunFrame& frame, int stagesOffset, BYTE* block) {
  if (frame.index != frame.copiedAt || stagesOffset < 0) return;
  for (size_t k = 0; k < late.copies.size(); ++k)
    if (stagesOffset < late.copies[k].at) std::memcpy(block + late.copies[k].to, frame.copiedOver[k], 16);
}
}  // namespace wb

void IAudioOutputProcessing::GenerateCode(DWORD passId) {
  m_codeReady = false;
  m_runCode = wb::CodeBuffer();
  m_runChannels = 0;
  CSynth* synth = GetEngine();
  if (!m_mainSoundProcess || !synth) return;
  const int capacity = GetCodeBufferSize();
  static const int kSampleStages[] = {2, 1, 3};
  static const int kInitStages[] = {0};
  // Code that does not fit is not run: the output stays silent until the next rebuild.
  if (!LinkCode(passId, kSampleStages, 3, m_sampleCode, capacity, m_samplePieces)) {
    m_sampleCode = wb::CodeBuffer();
    AudioRoadOf(*synth).PostUserMessage(kSampleCodeTooLarge);
    return;
  }
  LinkRunCode(passId, GetChannelCount());
  if (!LinkCode(passId, kInitStages, 1, m_initCode, capacity, m_initPieces)) {
    m_initCode = wb::CodeBuffer();
    AudioRoadOf(*synth).PostUserMessage(kInitCodeTooLarge);
    return;
  }
  m_staging = std::vector<BYTE>();  // the staging buffer is not kept between rebuilds
  m_codeReady = true;
}

void IAudioOutputProcessing::Rebuild() {
  CInst* component = GetComponent();
  CSynth* synth = GetEngine();
  if (!synth) return;
  const DWORD passId = AudioRoadOf(*synth).GetGeneration();
  int size = CMonoSoundProcess::kStreamDataOffset;
  for (CConnectorIn* input : component->GetInputs()) input->R2L_AllocateOffsets(passId, size);
  AudioRoadOf(*synth).AllocateStreamEndPointOffsets(passId, size);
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
  if (synth) AudioRoadOf(*synth).InitStreamEndPointData(passId, m_mainSoundProcess);
}

void IAudioOutputProcessing::RunInitCode() {
  if (m_initCode.IsEmpty() || !m_mainSoundProcess || !m_mainSoundProcess->GetDataBlock()) return;
  if (!wb::CodeMayRun()) return;
  wb::CallCodeGuarded(m_initCode.Entry(), m_sampleCounter, m_mainSoundProcess->GetDataBlock(), m_initCode.Data(),
                      m_initCode.size);
}

namespace {

// The state of one render loop, in memory, so that it survives a fault that jumps out of it. The
// frame's counter, index and end are the loop's own.
struct RenderRun {
  wb::RunFrame frame;
  IAudioOutputProcessing* output;
  CSynth* synth;
  wb::CodeEntry entry;   // null: compiled code is skipped
  wb::RunEntry runEntry; // null: one call per sample
  BYTE* block;
  int channels;
  bool playing;
  int position;      // the play position in samples
  bool inCode;       // a fault now lies in the compiled code
  int runIndex;      // the index and counter where the last run call started
  int runCounter;
  wb::FaultDetour detour;  // the run buffer's, when it keeps slots late
};
static_assert(offsetof(RenderRun, frame) == 0);

void WriteFramePosition(BYTE* block, int position) {
  const float value = static_cast<float>(position);
  std::memcpy(block + CMonoSoundProcess::kFramePosOffset, &value, 4);
}

// After each sample while the host plays: the play position and the transport move on.
void WB_CODE_CALL TransportStep(wb::RunFrame* frame) {
  RenderRun& r = *reinterpret_cast<RenderRun*>(frame);  // the frame is its first member
  ++r.position;
  AudioRoadOf(*r.synth).AdvanceTransport();
  WriteFramePosition(r.block, r.position);
}

// The samples of the run in one call of the run buffer, or one after another; a fault jumps out
// of it with the run where it stood.
void RenderSamples(void* context) {
  RenderRun& r = *static_cast<RenderRun*>(context);
  wb::RunFrame& f = r.frame;
  if (r.runEntry && f.end - f.index > 1) {
    r.runIndex = f.index;
    r.runCounter = f.counter;
    r.inCode = true;
    if (r.detour.stub) {
      wb::SetFaultDetour(&r.detour);
      r.runEntry(f.counter, r.block, &f);
      wb::SetFaultDetour(nullptr);
    } else {
      r.runEntry(f.counter, r.block, &f);
    }
    r.inCode = false;
    return;
  }
  while (f.index < f.end) {
    if (r.entry) {
      r.inCode = true;
      r.entry(f.counter, r.block);
      r.inCode = false;
    }
    r.output->StoreOutputs(f.index, r.channels);
    ++f.index;
    ++f.counter;
    if (r.playing) TransportStep(&f);
  }
}

}  // namespace

void IAudioOutputProcessing::Process(int start, int count, int channels) {
  CSynth* synth = GetEngine();
  if (!synth) return;
  const bool playing = AudioRoadOf(*synth).IsTransportPlaying();
  if (!m_codeReady || !m_mainSoundProcess || !m_mainSoundProcess->GetDataBlock()) return;
  RenderRun run;  // the frame's channel arrays are filled only for a run
  run.output = this;
  run.synth = synth;
  run.entry = nullptr;
  run.runEntry = nullptr;
  run.block = m_mainSoundProcess->GetDataBlock();
  run.channels = channels;
  run.playing = playing;
  run.position = AudioRoadOf(*synth).GetPlayPosition();
  run.inCode = false;
  run.frame.counter = m_sampleCounter;
  run.frame.index = start;
  run.frame.end = start + count;
  WriteFramePosition(run.block, run.position);
  if (wb::CodeMayRun()) run.entry = m_sampleCode.Entry();
  if (run.entry && count > 1 && m_runsEnabled && !m_runCode.IsEmpty() && channels == m_runChannels &&
      GetRunStores(channels, run.frame.sources, run.frame.destinations) &&
      ((m_runLate.slots.empty() && m_runLate.channelSlots.empty()) || ChannelsReadNoLateSlot(channels, run.frame.sources))) {
    run.runEntry = m_runCode.pages.Entry<wb::RunEntry>();
    if (m_runLate.stub) {
      const BYTE* code = m_runCode.Data();
      for (int r = 0; r < 2; ++r)
        for (int e = 0; e < 2; ++e) run.detour.ranges[r][e] = code + m_runLate.live[r][e];
      run.detour.stub = code + m_runLate.stub;
    }
  }
  run.frame.afterSample = playing ? TransportStep : nullptr;
  wb::GuardedFault fault;
  while (!wb::RunGuarded(RenderSamples, &run, &fault)) {
    if (run.runEntry && run.inCode) {
      // The run left the index at the faulting sample; the counter moved with it.
      run.frame.counter = run.runCounter + (run.frame.index - run.runIndex);
      ReportRunFault(fault, run.frame, run.block);
    } else
      ReportSampleFault(fault);
    // The faulting call counts as done: its sample is still stored, and the loop goes on with
    // the next one. In the editing environment compiled code is skipped from now on.
    if (RunMode() == 0) {
      run.entry = nullptr;
      run.runEntry = nullptr;
    }
    if (run.inCode) {
      run.inCode = false;
      StoreOutputs(run.frame.index, run.channels);
    }
    ++run.frame.index;
    ++run.frame.counter;
    if (run.playing) TransportStep(&run.frame);
  }
  const int counter = run.frame.counter;
  m_sampleCounter = counter > kCounterWrap ? counter - kCounterWrap : counter;
  if (playing) AudioRoadOf(*synth).SetPlayPosition(run.position);
}
