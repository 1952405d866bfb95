// The voice loops and the run copies' calls of them.
#include "engine/VoiceLoops.h"

#include <algorithm>
#include <cstring>

#include "code/DataBlock.h"
#include "engine/CodeBuffer.h"
#include "engine/LinkedCodeReading.h"
#include "engine/SlotRegisters.h"
#include "engine/SseTableReads.h"

namespace {

std::vector<const wb::VoiceCalls*>& RegisteredVoiceCalls() {
  static std::vector<const wb::VoiceCalls*> calls;
  return calls;
}

// The mixer's call loop, from its count down to its branch back (which is -20), as the assembler
// writes it; and the instructions before it that load rsi from the field (its address after the
// first two bytes), compare it with null and branch past (a rel32 each), then (the hop mixer)
// compare the count with 0 and branch past, and push rbx.
constexpr BYTE kCallLoop[] = {0xFF, 0xCB, 0x48, 0x8B, 0x14, 0xDF, 0xFF, 0xD6, 0x81, 0xFB,
                              0x00, 0x00, 0x00, 0x00, 0x0F, 0x85, 0xEC, 0xFF, 0xFF, 0xFF};
constexpr BYTE kLoadEntry[] = {0x48, 0x8B, 0x36, 0x48, 0x81, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x84};
constexpr BYTE kCountZero[] = {0x81, 0xFB, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x84};

// The voice buffer's prologue after its push rbp: mov rbp,rdx and the saves of xmm6 and xmm7 into
// their slots (movaps [rbp+disp32]); then the voice position.
constexpr BYTE kVoicePrologue[] = {0x48, 0x8B, 0xEA, 0x0F, 0x29, 0xB5, 0x60, 0x10, 0x00, 0x00, 0x0F, 0x29, 0xBD, 0x70, 0x10, 0x00, 0x00};
constexpr int kVoicePrologueSize = 1 + sizeof kVoicePrologue;
static_assert(wb::datablock::kXmm6Slot == 0x1060 && wb::datablock::kXmm7Slot == 0x1070);

bool BytesAt(const BYTE* p, const BYTE* end, const BYTE* bytes, size_t count) {
  return end - p >= static_cast<long>(count) && std::memcmp(p, bytes, count) == 0;
}

}  // namespace

namespace wb {

void RegisterVoiceCalls(const VoiceCalls* calls) { RegisteredVoiceCalls().push_back(calls); }

void UnregisterVoiceCalls(const VoiceCalls* calls) {
  auto& registered = RegisteredVoiceCalls();
  registered.erase(std::remove(registered.begin(), registered.end(), calls), registered.end());
}

std::vector<BYTE> LinkVoiceLoop(const CodeBuffer& plain, int stagesStart, int stagesEnd, int& from, int& to, int& at) {
  std::vector<BYTE> code;
  const BYTE* p = plain.Data();
  const int size = plain.size;
  if (!kLinkedX64 || !p || stagesStart < kVoicePrologueSize || stagesEnd < stagesStart || size < stagesEnd + 3 ||
      p[0] != 0x55 || std::memcmp(p + 1, kVoicePrologue, sizeof kVoicePrologue) != 0 || p[stagesEnd] != 0x59 ||
      p[size - 2] != 0x5D || p[size - 1] != 0xC3)
    return code;
  // Stages that leave xmm6, xmm7 and their slots alone need neither the saves nor the restores.
  const bool keep = !LeavesXmm6And7(p + stagesStart, stagesEnd - stagesStart, datablock::kXmm6Slot,
                                    datablock::kXmm7Slot + 16);
  from = keep ? 1 : kVoicePrologueSize;
  to = keep ? size - 2 : stagesEnd + 1;
  Emit(code, {0x55});                          // push rbp
  const int loop = static_cast<int>(code.size());
  Emit(code, {0xFF, 0xCB});                    // dec ebx
  Emit(code, {0x48, 0x8B, 0x14, 0xDF});        // mov rdx,[rdi+rbx*8]
  if (!keep) code.insert(code.end(), p + 1, p + 4);  // mov rbp,rdx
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
  if constexpr (!kLinkedX64) return nullptr;
  static CodeBuffer* const buffer = [] {
    std::vector<BYTE> code;
    Emit(code, {0x48, 0x8D, 0x64, 0x24, 0xF8});   // lea rsp,[rsp-8]: a voice loop's push rbp
    code.insert(code.end(), std::begin(kCallLoop), std::end(kCallLoop));
    Emit(code, {0x48, 0x8D, 0x64, 0x24, 0x08});   // lea rsp,[rsp+8]
    Emit(code, {0xC3});                           // ret
    auto* made = new CodeBuffer;
    if (!AssignCodeBuffer(*made, code.data(), static_cast<int>(code.size()))) *made = CodeBuffer();
    return made;
  }();
  return buffer->IsEmpty() ? nullptr : buffer->Entry();
}

int CallVoicesAtOnce(std::vector<BYTE>& code, int stretchStart, int stretchSize) {
  if (!kLinkedX64 || RegisteredVoiceCalls().empty() || !EachVoiceLoop()) return 0;
  int rewritten = 0;
  BYTE* const stretch = code.data() + stretchStart;
  const BYTE* const end = stretch + stretchSize;
  for (BYTE* p = stretch; p < end;) {
    const BYTE* next = p;
    StepLinkedInstruction(next, end - 1);
    if (next <= p || next > end) return rewritten;
    // mov rsi,imm64 of a registered field
    if (next - p == 10 && p[0] == 0x48 && p[1] == 0xBE) {
      const VoiceCalls* calls;
      std::memcpy(&calls, p + 2, sizeof calls);
      const auto& registered = RegisteredVoiceCalls();
      BYTE* q = p + 10;
      if (std::find(registered.begin(), registered.end(), calls) != registered.end() &&
          BytesAt(q, end, kLoadEntry, sizeof kLoadEntry)) {
        q += sizeof kLoadEntry + 4;
        if (BytesAt(q, end, kCountZero, sizeof kCountZero)) q += sizeof kCountZero + 4;
        if (q < end && *q == 0x53 && BytesAt(q + 1, end, kCallLoop, sizeof kCallLoop) &&
            q + 1 + sizeof kCallLoop < end && q[1 + sizeof kCallLoop] == 0x5B) {
          // mov rax,&calls->all; call [rax]; jmp past the rest, left as int3
          BYTE* r = q + 1;
          const CodeEntry* all = &calls->all;
          r[0] = 0x48;
          r[1] = 0xB8;
          std::memcpy(r + 2, &all, sizeof all);
          r[10] = 0xFF;
          r[11] = 0x10;
          r[12] = 0xEB;
          r[13] = static_cast<BYTE>(sizeof kCallLoop - 14);
          std::memset(r + 14, 0xCC, sizeof kCallLoop - 14);
          ++rewritten;
          next = r + sizeof kCallLoop;
        }
      }
    }
    p = const_cast<BYTE*>(next);
  }
  return rewritten;
}

}  // namespace wb
