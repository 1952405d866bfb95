// The voices of a poly section called at once from the run copies of linked code.
//
// A poly-to-mono mixer's code calls the voice code once for every active voice block, the last
// first (components/stream/InstStreamPolyBridges.h): `dec ebx; mov rdx,[rdi+rbx*8]; call rsi;
// cmp ebx,0; jnz` with rdi the block table and ebx the count, which is not zero, and rsi the entry
// it read through its field (x86: `mov edx,[edi+ebx*4]`, the table of 4-byte pointers). Each call
// pays the call and return and the voice buffer's prologue and epilogue. A voice loop is the
// voice buffer around a loop over the blocks: its prologue's push rbp once, then for each block,
// as the mixer has it, the count down and the block into rdx, the voice buffer from its mov
// rbp,rdx through its pop rcx (the stages as the voice code copy has them: table reads by SSE
// loads, stored values forwarded), its restores of xmm6 and xmm7, the compare and the branch
// back; then pop rbp and ret. Each voice gets the registers, the stack (the same depth: the
// loop's return address stands for each call's), the flags and the block a call gives it, and
// leaves what it leaves there. On x64, where the stages provably leave xmm6 and xmm7 as they find
// them and never look at their slots (LeavesXmm6And7), the saves and the restores are left out:
// every voice finds the caller's values in the registers, as after a restore, and only the
// slots, which hold whatever the caller had in them and which nothing reads but a restore, are
// not written. The x86 voice buffer saves no xmm register (nor touches the stack but by its
// pushes and pops: a 32-bit stack is only 4-byte aligned), so its loop has nothing to leave out.
// Where, besides, the stages name no general register but rbp outside their table reads (which
// write eax before they read it and keep rcx), nothing in them reads the voice position or the
// block in rdx: the loop loads each block straight into rbp, leaves out the position's push rcx,
// sub ecx,eax and pop rcx (ecx stays the counter), loads eax with the position only where no
// table read overwrites it, and puts the last block in rdx once after the last voice. Where the
// stages also leave the flags alone (no ucomiss or comiss), the branch back reads the flags of the
// count's dec, and the compare that sets them as each voice leaves them comes once, at the end.
//
// On x64 a sum mixer's collect after the calls (the sum of one slot of every voice block, masked
// by the block's channel mask, the last block first, into xmm0) goes into the loop: the mixer's
// call gives the slot's offset in esi to the sum's loop, which, made for that slot around lean
// stages, adds each voice's masked slot into xmm8 (the caller's, kept on the stack; lean stages
// never name it) right after the voice's stages, reading the slot from the register they stored
// it from where they did (engine/StoredValueForwarding.h); it leaves the sum in xmm0 and the last
// voice's masked slot in xmm1, the same bits in the same order, with ebx, rdx and the flags as
// the collect leaves them. Given another slot, or where the voice code has no lean loop, the sum
// goes through EachVoiceSumLoop: the voice loop, then the collect as the mixer makes it.
//
// A mixer keeps, beside the entry its code reads (each), the loop it stands for (all) and, on
// x64, the loop with the collect (sum): set together, all null or none. CallVoicesAtOnce rewrites the mixer's call loop in a run copy,
// in place, into a call of the loop read through that field; a mixer's field is known by its
// registration, so code of another origin that looks the same is left alone. Where the voice
// engine has no loop of its own the field holds EachVoiceLoop, the mixer's own loop in a buffer
// (the stack 16 bytes deeper for the voices, as its call and a pad keep it), which calls the
// entry that rsi still holds.
//
// Registration, linking and the fields change under the global engine mutex.
#pragma once

#include <vector>

#include "platform/ExecMemory.h"
#include "platform/WinTypes.h"

namespace wb {

struct CodeBuffer;

// A mixer's voice code fields: `each` is what its code reads through "p_codeMem".
struct VoiceCalls {
  CodeEntry each = nullptr;
  CodeEntry all = nullptr;
  CodeEntry sum = nullptr;  // x64, right after `all`
};

void RegisterVoiceCalls(const VoiceCalls* calls);
void UnregisterVoiceCalls(const VoiceCalls* calls);

// The voice loop's code around a listed voice buffer whose stages are [stagesStart, stagesEnd):
// plain[from, to) stands at `at` of it (for CodeCopy::MakeAround). Empty when the buffer is not
// of the voice code's shape (push rbp first, pop rcx after the stages, pop rbp and ret last).
// With a `sumSlot`, the sum's loop that collects that slot; empty too where the loop would not be
// lean, and on x86.
std::vector<BYTE> LinkVoiceLoop(const CodeBuffer& plain, int stagesStart, int stagesEnd, int& from, int& to, int& at,
                                int sumSlot = -1);

// The loop that calls the entry in rsi for every block (null when the pages cannot be had). Made
// once, it stays.
CodeEntry EachVoiceLoop();

// x64: the sum's loop that calls the mixer's `all` (rax holding the address of its `sum`) and then
// collects the slot whose offset esi holds (null on x86, or when the pages cannot be had). Made
// once, it stays.
CodeEntry EachVoiceSumLoop();

// Rewrites each registered mixer's call loop in code[stretchStart, stretchStart + stretchSize)
// into a call of its loop, a sum mixer's with its collect into a call of its sum's loop (x64);
// answers how many call loops (none without EachVoiceLoop), and into `collects` how many of them
// took their collect along.
int CallVoicesAtOnce(std::vector<BYTE>& code, int stretchStart, int stretchSize, int* collects = nullptr);

}  // namespace wb
