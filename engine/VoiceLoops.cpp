// The voice loops and the run copies' calls of them.
#include "engine/VoiceLoops.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

#include "code/DataBlock.h"
#include "engine/CodeBuffer.h"
#include "engine/LinkedCodeReading.h"
#include "engine/SlotRegisters.h"
#include "engine/SseTableReads.h"
#include "engine/StoredValueForwarding.h"

namespace {

std::vector<const wb::VoiceCalls*>& RegisteredVoiceCalls() {
  static std::vector<const wb::VoiceCalls*> calls;
  return calls;
}

// The mixer's call loop, from its count down to its branch back, as the assembler writes it (x64:
// mov rdx,[rdi+rbx*8] and the branch -20; x86: mov edx,[edi+ebx*4] and the branch -19); and the
// instructions before it that load rsi from the field (its address after the first two bytes),
// compare it with null and branch past (a rel32 each), then (the hop mixer) compare the count
// with 0 and branch past, and push rbx.
constexpr BYTE kCallLoopX64[] = {0xFF, 0xCB, 0x48, 0x8B, 0x14, 0xDF, 0xFF, 0xD6, 0x81, 0xFB,
                                 0x00, 0x00, 0x00, 0x00, 0x0F, 0x85, 0xEC, 0xFF, 0xFF, 0xFF};
constexpr BYTE kCallLoopX86[] = {0xFF, 0xCB, 0x8B, 0x14, 0x9F, 0xFF, 0xD6, 0x81, 0xFB, 0x00,
                                 0x00, 0x00, 0x00, 0x0F, 0x85, 0xED, 0xFF, 0xFF, 0xFF};
constexpr BYTE kLoadEntryX64[] = {0x48, 0x8B, 0x36, 0x48, 0x81, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x84};
constexpr BYTE kLoadEntryX86[] = {0x8B, 0x36, 0x81, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x84};
constexpr BYTE kCountZero[] = {0x81, 0xFB, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x84};
constexpr std::span<const BYTE> kCallLoop =
    wb::kLinkedX64 ? std::span<const BYTE>(kCallLoopX64) : std::span<const BYTE>(kCallLoopX86);
constexpr std::span<const BYTE> kLoadEntry =
    wb::kLinkedX64 ? std::span<const BYTE>(kLoadEntryX64) : std::span<const BYTE>(kLoadEntryX86);
// The field's load before them: mov rsi,imm64 (48 BE) or mov esi,imm32 (C7 C6).
constexpr BYTE kLoadField[2] = {wb::kLinkedX64 ? BYTE{0x48} : BYTE{0xC7}, wb::kLinkedX64 ? BYTE{0xBE} : BYTE{0xC6}};
constexpr int kLoadFieldSize = 2 + static_cast<int>(sizeof(void*));

// The voice buffer's prologue after its push rbp: mov rbp,rdx and (x64) the saves of xmm6 and
// xmm7 into their slots (movaps [rbp+disp32]); then the voice position. x86 code keeps no xmm
// register for its caller.
constexpr BYTE kVoicePrologueX64[] = {0x48, 0x8B, 0xEA, 0x0F, 0x29, 0xB5, 0x60, 0x10, 0x00,
                                      0x00, 0x0F, 0x29, 0xBD, 0x70, 0x10, 0x00, 0x00};
constexpr BYTE kVoicePrologueX86[] = {0x8B, 0xEA};
constexpr std::span<const BYTE> kVoicePrologue =
    wb::kLinkedX64 ? std::span<const BYTE>(kVoicePrologueX64) : std::span<const BYTE>(kVoicePrologueX86);
constexpr int kVoicePrologueSize = 1 + static_cast<int>(kVoicePrologue.size());
constexpr int kMoveBlockSize = wb::kLinkedX64 ? 3 : 2;  // its mov rbp,rdx (mov ebp,edx)
// The voice position: push rcx; mov eax,[rbp+kSamplePosOffset]; sub ecx,eax.
constexpr BYTE kVoicePosition[] = {0x51, 0x8B, 0x85, 0x30, 0x10, 0x00, 0x00, 0x2B, 0xC8};
constexpr int kReadPositionAt = 1;  // its mov eax,[rbp+...]
constexpr int kReadPositionSize = 6;
static_assert(wb::datablock::kSamplePosOffset == 0x1030);
static_assert(wb::datablock::kXmm6Slot == 0x1060 && wb::datablock::kXmm7Slot == 0x1070);

bool BytesAt(const BYTE* p, const BYTE* end, std::span<const BYTE> bytes) {
  return end - p >= static_cast<long>(bytes.size()) && std::memcmp(p, bytes.data(), bytes.size()) == 0;
}

// The sum mixer's collect after its call loop's pop rbx (x64): xorps xmm0,xmm0, then for each
// block, the last first, the block into rbp (xchg with rdx), movaps xmm1,[rbp+_CHANNEL_MASK_OFFSET];
// andps xmm1,[rbp+slot] (its disp32 between the two parts) and the block back, addps xmm0,xmm1;
// the compare and the branch back to the dec.
constexpr BYTE kSumCollectHead[] = {0x0F, 0x57, 0xC0, 0xFF, 0xCB, 0x48, 0x8B, 0x14, 0xDF, 0x48, 0x87, 0xEA,
                                    0x0F, 0x28, 0x8D, 0x50, 0x10, 0x00, 0x00, 0x0F, 0x54, 0x8D};
constexpr BYTE kSumCollectTail[] = {0x48, 0x87, 0xEA, 0x0F, 0x58, 0xC1, 0x81, 0xFB, 0x00, 0x00,
                                    0x00, 0x00, 0x0F, 0x85, 0xD7, 0xFF, 0xFF, 0xFF};
constexpr int kSumCollectSize = static_cast<int>(sizeof kSumCollectHead + 4 + sizeof kSumCollectTail);
static_assert(wb::datablock::kChannelMaskOffset == 0x1050);
static_assert(kSumCollectSize - 3 == 0x29);  // the branch back over the collect (from its dec)
// The call of the sum's loop and the jmp past the collect fit in the call loop, its pop rbx and
// the collect's xorps.
static_assert(6 + 10 + 2 + 1 + 5 <= sizeof kCallLoopX64 + 1 + 3);

// One block's collect with the block in rbp: movaps xmm1,[rbp+_CHANNEL_MASK_OFFSET]; andps
// xmm1,[rbp+slot] (the slot's offset in rsi where `slot` is negative); then `add`, the sum's addps
// of xmm1.
void EmitCollect(std::vector<BYTE>& code, int slot, std::initializer_list<BYTE> add) {
  wb::Emit(code, {0x0F, 0x28, 0x8D, 0x50, 0x10, 0x00, 0x00});
  if (slot < 0) {
    wb::Emit(code, {0x0F, 0x54, 0x4C, 0x35, 0x00});
  } else {
    wb::Emit(code, {0x0F, 0x54, 0x8D});
    wb::EmitInt(code, slot);
  }
  wb::Emit(code, add);
}

// Whether stages read nothing that the voice position and the block give them but through rbp,
// nor change it: outside their table reads they name no general register but rbp (nor branch),
// and each table read writes eax before it reads it and leaves rcx as it finds it. `writesEax`:
// a table read leaves eax as the stages leave it, whatever it held before them. `keepsFlags`:
// the stages leave the flags as they find them (the table reads' SSE forms do not touch them).
bool VoiceLoopsStagesLeaveThePosition(const BYTE* stages, int size, bool& writesEax, bool& keepsFlags) {
  const std::vector<std::pair<int, int>> reads = wb::FindTableReadSpans(stages, size);
  int at = 0;
  keepsFlags = true;
  bool compares = false;
  for (const auto& [start, length] : reads) {
    if (!wb::ReadsNoGeneralRegister(stages + at, start - at, &compares)) return false;
    keepsFlags = keepsFlags && !compares;
    at = start + length;
  }
  writesEax = !reads.empty();
  if (!wb::ReadsNoGeneralRegister(stages + at, size - at, &compares)) return false;
  keepsFlags = keepsFlags && !compares;
  return true;
}

}  // namespace

namespace wb {

void RegisterVoiceCalls(const VoiceCalls* calls) { RegisteredVoiceCalls().push_back(calls); }

void UnregisterVoiceCalls(const VoiceCalls* calls) {
  auto& registered = RegisteredVoiceCalls();
  registered.erase(std::remove(registered.begin(), registered.end(), calls), registered.end());
}

std::vector<BYTE> LinkVoiceLoop(const CodeBuffer& plain, int stagesStart, int stagesEnd, int& from, int& to, int& at,
                                int sumSlot) {
  std::vector<BYTE> code;
  const BYTE* p = plain.Data();
  const int size = plain.size;
  if (!p || stagesStart < kVoicePrologueSize || stagesEnd < stagesStart || size < stagesEnd + 3 || p[0] != 0x55 ||
      std::memcmp(p + 1, kVoicePrologue.data(), kVoicePrologue.size()) != 0 || p[stagesEnd] != 0x59 ||
      p[size - 2] != 0x5D || p[size - 1] != 0xC3)
    return code;
  // Stages that leave xmm6, xmm7 and their slots alone need neither the saves nor the restores
  // (x86 code has none).
  const bool keep = kLinkedX64 && !LeavesXmm6And7(p + stagesStart, stagesEnd - stagesStart, datablock::kXmm6Slot,
                                                  datablock::kXmm7Slot + 16);
  // Stages that leave the voice position alone (and rdx, ecx, eax but through their table reads)
  // need neither the position nor the block in rdx: the block goes straight into rbp, eax gets
  // the position (unless a table read overwrites it), and after the last voice rdx its block,
  // as the voices leave them; ecx is the counter throughout, as after each pop rcx. Stages that
  // leave the flags alone keep the zero flag of the count's dec for the branch back, and the
  // compare that sets the flags as each voice leaves them comes once, after the last.
  bool writesEax = false, keepsFlags = false;
  const bool lean = !keep && stagesStart == kVoicePrologueSize + static_cast<int>(sizeof kVoicePosition) &&
                    std::memcmp(p + kVoicePrologueSize, kVoicePosition, sizeof kVoicePosition) == 0 &&
                    VoiceLoopsStagesLeaveThePosition(p + stagesStart, stagesEnd - stagesStart, writesEax, keepsFlags);
  // A sum's loop is only made lean (x64): its collect needs xmm8, which lean stages leave alone.
  // It is made for one slot: given another in esi, it goes on as EachVoiceSumLoop.
  const bool sum = sumSlot >= 0;
  if (sum && (!kLinkedX64 || !lean || !EachVoiceSumLoop())) return code;
  int other = 0;
  if (sum) {
    Emit(code, {0x81, 0xFE});                  // cmp esi,slot
    EmitInt(code, sumSlot);
    other = static_cast<int>(code.size()) + 2;
    Emit(code, {0x0F, 0x85});                  // jne: the jmp at the end
    EmitInt(code, 0);
  }
  Emit(code, {0x55});                          // push rbp
  if (sum) {
    Emit(code, {0x48, 0x8D, 0x64, 0x24, 0xF0});  // lea rsp,[rsp-16]
    Emit(code, {0x44, 0x0F, 0x11, 0x04, 0x24});  // movups [rsp],xmm8: the caller's
    Emit(code, {0x45, 0x0F, 0x57, 0xC0});        // xorps xmm8,xmm8
  }
  const int loop = static_cast<int>(code.size());
  Emit(code, {0xFF, 0xCB});                    // dec ebx
  if (lean) {
    from = stagesStart;
    to = stagesEnd;
    if (kLinkedX64) Emit(code, {0x48, 0x8B, 0x2C, 0xDF});  // mov rbp,[rdi+rbx*8]
    else Emit(code, {0x8B, 0x2C, 0x9F});       // mov ebp,[edi+ebx*4]
    if (!writesEax) {                          // mov eax,[rbp+kSamplePosOffset]
      const BYTE* read = p + kVoicePrologueSize + kReadPositionAt;
      code.insert(code.end(), read, read + kReadPositionSize);
    }
    at = static_cast<int>(code.size());
    code.insert(code.end(), p + from, p + to);  // the stages
    if (sum) {
      EmitCollect(code, sumSlot, {0x44, 0x0F, 0x58, 0xC1});  // addps xmm8,xmm1
      // The collect reads the slot from the register the stages stored it from, where they did.
      ForwardStoredValues(code, at, static_cast<int>(code.size()) - at);
    }
    auto compare = [&code] {
      Emit(code, {0x81, 0xFB});                // cmp ebx,0
      EmitInt(code, 0);
    };
    if (!keepsFlags) compare();
    Emit(code, {0x0F, 0x85});                  // jnz loop
    EmitInt(code, loop - static_cast<int>(code.size() + 4));
    if (keepsFlags) compare();
    if (sum) {
      Emit(code, {0x41, 0x0F, 0x28, 0xC0});        // movaps xmm0,xmm8
      Emit(code, {0x44, 0x0F, 0x10, 0x04, 0x24});  // movups xmm8,[rsp]
      Emit(code, {0x48, 0x8D, 0x64, 0x24, 0x10});  // lea rsp,[rsp+16]
    }
    if (kLinkedX64) code.push_back(0x48);
    Emit(code, {0x8B, 0xD5, 0x5D, 0xC3});      // mov rdx,rbp; pop rbp; ret
    if (sum) {
      const int jmp = static_cast<int>(code.size());
      const int rel = jmp - (other + 4);
      std::memcpy(code.data() + other, &rel, 4);
      Emit(code, {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00});  // jmp [rip]: EachVoiceSumLoop
      const CodeEntry each = EachVoiceSumLoop();
      const BYTE* address = reinterpret_cast<const BYTE*>(&each);
      code.insert(code.end(), address, address + sizeof each);
    }
    return code;
  }
  from = keep ? 1 : kVoicePrologueSize;
  to = keep ? size - 2 : stagesEnd + 1;
  if (kLinkedX64) Emit(code, {0x48, 0x8B, 0x14, 0xDF});  // mov rdx,[rdi+rbx*8]
  else Emit(code, {0x8B, 0x14, 0x9F});         // mov edx,[edi+ebx*4]
  if (!keep) code.insert(code.end(), p + 1, p + 1 + kMoveBlockSize);  // mov rbp,rdx
  at = static_cast<int>(code.size());
  code.insert(code.end(), p + from, p + to);   // (mov rbp,rdx and the saves) the voice position ... pop rcx
  Emit(code, {0x81, 0xFB});                    // cmp ebx,0
  EmitInt(code, 0);
  Emit(code, {0x0F, 0x85});                    // jnz loop
  EmitInt(code, loop - static_cast<int>(code.size() + 4));
  Emit(code, {0x5D, 0xC3});                    // pop rbp; ret
  return code;
}

CodeEntry EachVoiceLoop() {
  static CodeBuffer* const buffer = [] {
    std::vector<BYTE> code;
    // Each voice finds the stack 16 bytes deeper than the mixer's own call leaves it, aligned
    // alike: this loop's return address and a pad (on x64 where a voice loop has its push rbp).
    if (kLinkedX64) Emit(code, {0x48, 0x8D, 0x64, 0x24, 0xF8});  // lea rsp,[rsp-8]
    else Emit(code, {0x8D, 0x64, 0x24, 0xF4});                    // lea esp,[esp-12]
    code.insert(code.end(), kCallLoop.begin(), kCallLoop.end());
    if (kLinkedX64) Emit(code, {0x48, 0x8D, 0x64, 0x24, 0x08});  // lea rsp,[rsp+8]
    else Emit(code, {0x8D, 0x64, 0x24, 0x0C});                    // lea esp,[esp+12]
    Emit(code, {0xC3});                                           // ret
    auto* made = new CodeBuffer;
    if (!AssignCodeBuffer(*made, code.data(), static_cast<int>(code.size()))) *made = CodeBuffer();
    return made;
  }();
  return buffer->IsEmpty() ? nullptr : buffer->Entry();
}

CodeEntry EachVoiceSumLoop() {
  if (!kLinkedX64) return nullptr;
  static CodeBuffer* const buffer = [] {
    std::vector<BYTE> code;
    // The mixer's call loop through its loop (`all`, with the entry `each` in rsi, both beside
    // `sum`, whose address rax holds), the stack 16 bytes deeper for it than rbx and rsi leave
    // it, so that the voices find it aligned as from the mixer; then the mixer's collect.
    Emit(code, {0x53, 0x56});                    // push rbx; push rsi
    Emit(code, {0x48, 0x8D, 0x64, 0x24, 0xF8});  // lea rsp,[rsp-8]
    static_assert(!kLinkedX64 || (offsetof(VoiceCalls, sum) - offsetof(VoiceCalls, each) == 16 &&
                                  offsetof(VoiceCalls, sum) - offsetof(VoiceCalls, all) == 8));
    Emit(code, {0x48, 0x8B, 0x70, 0xF0});        // mov rsi,[rax-16]: each
    Emit(code, {0xFF, 0x50, 0xF8});              // call [rax-8]: all
    Emit(code, {0x48, 0x8D, 0x64, 0x24, 0x08});  // lea rsp,[rsp+8]
    Emit(code, {0x5E, 0x5B});                    // pop rsi; pop rbx
    Emit(code, {0x0F, 0x57, 0xC0});              // xorps xmm0,xmm0
    const int loop = static_cast<int>(code.size());
    Emit(code, {0xFF, 0xCB, 0x48, 0x8B, 0x14, 0xDF, 0x48, 0x87, 0xEA});  // dec ebx; mov rdx,[rdi+rbx*8]; xchg rbp,rdx
    EmitCollect(code, -1, {0x48, 0x87, 0xEA, 0x0F, 0x58, 0xC1});         // ...; xchg rbp,rdx; addps xmm0,xmm1
    Emit(code, {0x81, 0xFB});                    // cmp ebx,0
    EmitInt(code, 0);
    Emit(code, {0x0F, 0x85});                    // jnz loop
    EmitInt(code, loop - static_cast<int>(code.size() + 4));
    Emit(code, {0xC3});                          // ret
    auto* made = new CodeBuffer;
    if (!AssignCodeBuffer(*made, code.data(), static_cast<int>(code.size()))) *made = CodeBuffer();
    return made;
  }();
  return buffer->IsEmpty() ? nullptr : buffer->Entry();
}

int CallVoicesAtOnce(std::vector<BYTE>& code, int stretchStart, int stretchSize, int* collects) {
  if (collects) *collects = 0;
  if (RegisteredVoiceCalls().empty() || !EachVoiceLoop()) return 0;
  const bool fold = kLinkedX64 && EachVoiceSumLoop();
  int rewritten = 0;
  BYTE* const stretch = code.data() + stretchStart;
  const BYTE* const end = stretch + stretchSize;
  const int loopSize = static_cast<int>(kCallLoop.size());
  WalkLinkedCode(stretch, stretchSize, [&](int at, int& length) {
    BYTE* p = stretch + at;
    // mov rsi,imm64 (mov esi,imm32) of a registered field
    if (length == kLoadFieldSize && p[0] == kLoadField[0] && p[1] == kLoadField[1]) {
      const VoiceCalls* calls;
      std::memcpy(&calls, p + 2, sizeof calls);
      const auto& registered = RegisteredVoiceCalls();
      BYTE* q = p + kLoadFieldSize;
      if (std::find(registered.begin(), registered.end(), calls) != registered.end() && BytesAt(q, end, kLoadEntry)) {
        q += kLoadEntry.size() + 4;
        if (BytesAt(q, end, kCountZero)) q += sizeof kCountZero + 4;
        if (q < end && *q == 0x53 && BytesAt(q + 1, end, kCallLoop) && q + 1 + loopSize < end && q[1 + loopSize] == 0x5B) {
          // x64: mov rax,&calls->all; call [rax]. x86: call [&calls->all]. Then a jmp past the
          // rest (rel32, as the listing reads it), left as no-operations.
          BYTE* r = q + 1;
          const CodeEntry* all = &calls->all;
          int n = 0;
          // The sum mixer's collect that follows (x64): in place of the call loop, its pop rbx and
          // the collect's xorps, mov esi,slot; mov rax,&calls->sum; call [rax]; pop rsi (the count
          // pushed for the call loop, into rsi, which the mixer restores after the collect: the
          // loop leaves ebx 0, as the collect does); then the jmp past the collect, which stays
          // for the mixer's branch there when it has no voice code to call.
          const BYTE* collect = r + loopSize + 1;
          int region = loopSize, past = 0;
          if (fold && BytesAt(collect, end, kSumCollectHead) &&
              BytesAt(collect + sizeof kSumCollectHead + 4, end, kSumCollectTail)) {
            region = loopSize + 4;
            past = kSumCollectSize - 3;
            r[n++] = 0xC7;
            r[n++] = 0xC6;
            std::memcpy(r + n, collect + sizeof kSumCollectHead, 4);
            n += 4;
            all = &calls->sum;
            if (collects) ++*collects;
          }
          if (kLinkedX64) {
            r[n++] = 0x48;
            r[n++] = 0xB8;
            std::memcpy(r + n, &all, sizeof all);
            n += static_cast<int>(sizeof all);
            r[n++] = 0xFF;
            r[n++] = 0x10;
            if (all == &calls->sum) r[n++] = 0x5E;
          } else {
            r[n++] = 0xFF;
            r[n++] = 0x15;
            std::memcpy(r + n, &all, sizeof all);
            n += static_cast<int>(sizeof all);
          }
          r[n] = 0xE9;
          const int rel = region - n - 5 + past;
          std::memcpy(r + n + 1, &rel, 4);
          WriteNops(r + n + 5, region - n - 5);
          ++rewritten;
          length = static_cast<int>(r + region - p);
        }
      }
    }
    return true;
  });
  return rewritten;
}

}  // namespace wb
