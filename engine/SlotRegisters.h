// Data-block slots kept in registers across the samples of a run, in the copies of linked code
// that the engine runs instead of the buffers it lists (x64, and 32-bit x86 with ebp for rbp).
//
// The stages keep every value in the data block, so a value that one sample stores and the next
// reads (a filter's state, an oscillator's phase, a glide's level) waits for the store on the way
// from one sample to the next, and a value read several times is read from memory each time.
// KeepSlotsInRegisters gives such a slot a register that the stretch never names (xmm8..xmm15 on
// x64, then those of xmm0..xmm7 that no instruction of the stretch names, those a table read's
// SSE form borrows last) for the whole run: the loop loads it before the first sample, each store
// of the slot in the stretch becomes a move into the register and each read of it the same
// operation on the register (in place, each instruction as long as before, filler before it:
// engine/LinkedCodeReading.h), and the loop stores the register back into the slot before
// anything outside the stretch may read the block: at the end of every sample, or, for a slot
// that nothing reads between samples, when the run ends and before afterSample
// (engine/AudioOutputProcessing.h, LinkRunLoop). A slot is kept only where that is provably the
// same:
//  - every access of the slot's 16 bytes in the stretch is a whole 16-byte store from an xmm
//    register (movaps, movups) or a whole 16-byte read by a packed single operation at
//    [rbp+slot], the slot 16-byte aligned; anything else that touches its bytes (x87, integer,
//    scalar, double forms) leaves it in memory;
//  - nothing in the stretch may write memory it does not name, change rbp, call, return, branch
//    back or out, or use registers from 8 up; otherwise nothing is kept;
//  - a read of memory it does not name (the probe, a source's read through another register)
//    and anything that may fault (those reads, a division) see the block as the per-sample code
//    would: they lie before the first store of every kept slot, where the slot in memory is still
//    what the last sample left. The kinds' table reads (engine/SseTableReads.h) may lie anywhere:
//    their SSE form first stores back the kept slots stored before them in the stretch, and keeps
//    the registers it borrows that the stretch reads on after it (a kept one among them).
// A slot whose whole life lies within each sample (every way through the stretch stores it before
// it reads it, and before the end) needs its register only from its first store on: on x64 it may
// take one below 8 that the stretch names before that store but none from it to the end (the slot's
// own accesses among them; with table reads, none of those their SSE forms borrow), chosen before
// the registers held for the whole run. Nothing loads it for a sample; where something before
// that store may fault (a barrier, a table read), the register does not hold the slot there, so
// the loop stores it back after every sample and never late (KeptSlot::everySample).
// So the block holds, at the end of every sample and wherever the stretch may fault, exactly what
// the per-sample code leaves there (a slot stored only when the run ends: its register holds it).
// What the loop does between samples must keep the registers below 8 or load them again
// (afterSample may change them).
#pragma once

#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace wb {

// The registers that the SSE form of a table read borrows (engine/SseTableReads.h): xmm1, xmm2 and
// xmm3, as bits of a mask.
constexpr int kTableReadScratch = 0b1110;

// Whether code with (or without) table reads borrows xmm(reg) for their SSE forms.
constexpr bool BorrowedByTableReads(int reg, bool tableReads) {
  return tableReads && reg < 8 && (kTableReadScratch & (1 << reg)) != 0;
}

// A slot kept in a register: [rbp+slot] in xmm(reg).
struct KeptSlot {
  int reg;
  int slot;
  // The register holds the slot only from its first store in each sample to the stretch's end
  // (before it the stretch uses the register for other values): nothing loads it for a sample.
  bool fromStore = false;
  // Such a slot that the block must hold after every sample: something before its first store may
  // fault, and the register does not hold it there.
  bool everySample = false;
};

// Slots stored back into the block before the table read at `readAt` (from the stretch's start).
struct SlotStores {
  int readAt;
  std::vector<KeptSlot> stores;
};

struct KeptSlots {
  std::vector<KeptSlot> slots;
  std::vector<SlotStores> beforeTableReads;
  // The stretch reads memory it does not name outside its table reads: the block must hold every
  // kept slot whenever such a read may come.
  bool unnamedReads = false;
  // Slots of `readAfter` left in memory that the stretch stores last, on every way, from xmm(reg)
  // and never reads: where such a slot would be stored back after every sample anyway, the code
  // after the stretch takes it from that register instead.
  std::vector<KeptSlot> storedLast;
};

// Rewrites code[stretchStart, stretchStart + stretchSize) to keep slots in registers, given where
// its table reads lie ([at, at + size) from the stretch's start, as FindTableReadSpans finds
// them); none kept when nothing may be. `readAfter`: slots whose register the code after the
// stretch reads (the run's channel stores), a read that makes a slot the stretch only stores
// worth keeping.
KeptSlots KeepSlotsInRegisters(std::vector<BYTE>& code, int stretchStart, int stretchSize,
                               const std::vector<std::pair<int, int>>& tableReads,
                               const std::vector<int>& readAfter = {});

// Whether code[0, size) provably leaves xmm6 and xmm7 as it finds them and never looks at the
// block's bytes [from, to): every instruction one the pass reads, none naming xmm6, xmm7 or a
// register from 8 up, calling, returning or branching back or out, memory written only on the
// stack and at [rbp+disp], and none of those accesses, nor a read at [rbp+disp], in [from, to).
bool LeavesXmm6And7(const BYTE* code, int size, int from, int to);

// Whether code[0, size) reads no general register but rbp: every instruction an SSE (or MMX) form
// whose operands are registers of those units and [rbp+disp], or a no-operation. With `compares`,
// also whether such code compares into the flags (ucomiss, comiss and their double forms): the
// other forms leave the flags alone.
bool ReadsNoGeneralRegister(const BYTE* code, int size, bool* compares = nullptr);

// Whether code[0, size) provably neither reads nor writes rdx (edx, dx, dl, dh): every
// instruction a form the pass reads that names other general registers only, among its operands
// and those it uses by implication (a division's rdx), and passes control on only inside the code.
bool LeavesRdxAlone(const BYTE* code, int size);

// The copies of one slot into another at the start of code[0, size) that a run of its samples may
// make once before them (and again after anything outside the code may have written the block):
// the bytes they take, 0 for none. Each is movaps xmm(r),[rbp+from]; movaps [rbp+to],xmm(r) with
// the two slots apart, and taken only where that is provably the same as making it every sample:
//  - nothing else in the code writes either slot (a store, or any other access of their bytes;
//    code that may write memory it does not name takes none), so the copy stores the same value
//    every sample, and the code reads the slot only after it, as every sample does;
//  - xmm(r) is overwritten before it is read on every way on through the code (and its end
//    counts as a read), so the code never sees what the copy leaves there;
//  - the copies come first, so nothing that may fault runs before them in any sample.
int LeadingSlotCopies(const BYTE* code, int size);

// A copy of one slot into another further on in the stages (after `start`, the leading copies)
// that a run may make before its samples, with a way back for a fault: [at, at + size) the copy's
// two instructions, movaps xmm(reg),[rbp+from]; movaps [rbp+to],xmm(reg).
struct InnerSlotCopy {
  int at;
  int size;
  int reg;
  int from;
  int to;
};
// The copies of code[start, size) (code[0, start) the leading copies, which a run makes first)
// that are the same made once before a run's samples, as long as a fault in the sample they were
// made for, before the copy's place, gives the target slot its old value back:
//  - nothing else in the code writes either slot, and the code names no memory it does not name
//    but in its table reads before the copy, nor accesses the target slot there, so every sample
//    but the first sees the copy as it would have made it and the first only after its place;
//  - every sample passes the copy: no branch from before it lands after it;
//  - xmm(reg) is overwritten before it is read on every way on from the copy and from `start`
//    once the copies are gone (a copy made before a sample leaves it changed), and the code still
//    names it elsewhere (so it never holds a slot kept in a register);
// at most kMaxInnerSlotCopies of them, in code order.
constexpr int kMaxInnerSlotCopies = 8;
std::vector<InnerSlotCopy> InnerSlotCopies(const BYTE* code, int size, int start);
// Writes over the copies in code (at `shift` before their places): a short jump past each stretch
// of adjacent ones and no-operations behind it, every byte still read as instructions.
void SkipInnerSlotCopies(std::vector<BYTE>& code, const std::vector<InnerSlotCopy>& copies, int shift);

// A block of the stages that a kind runs only on some samples (its hop: test ecx,mask; jne past
// it) and that leaves the same behind every time it runs while what it reads holds still:
// [at, at + kSteadyTestSize) the test and the branch, the block from there to `end`.
struct SteadyBlock {
  int at;
  int end;
  int liveAtEnd;  // the registers below 8 it names that the stages' end still holds from it
  std::vector<std::pair<int, int>> writes;  // the bytes of the block it writes, [from, to)
};
constexpr int kSteadyTestSize = 12;
constexpr int kMaxSteadyBlocks = 4;
// The blocks of code[start, size) (code[0, start) the leading copies, which a run makes first,
// and `inner` the copies further on that it makes with them) that a run may run once and then skip
// until something outside the code may have written the block (afterSample), where that is
// provably the same, in code order, at most kMaxSteadyBlocks:
//  - the block is SSE code on xmm registers and [rbp+disp] without a branch, and the kinds' table
//    reads of tables whose entries no longer change; no branch from elsewhere lands in it;
//  - every byte of the block that it reads is either written by nothing else in the code, or
//    written by the block before it reads it; nothing else in the code writes what the block
//    writes: so it writes the same every time it runs, and what it wrote stays;
//  - what it leaves in the registers below 8 it names, in eax (a table read's last index) and in
//    the flags is written again before anything reads it, on from the block's end to the sample's
//    end (a sample called alone finds whatever its caller left in them).
// The run's own passes may hold what the block writes in registers: the caller checks those
// (liveAtEnd, what the loop reads between samples; `writes`, a slot held from its first store).
std::vector<SteadyBlock> SteadyBlocks(const BYTE* code, int size, int start, const std::vector<InnerSlotCopy>& inner);

// A run of instructions of the stages that computes xmm(reg) from slots that nothing in the loop
// writes: [at, at + size), a whole load of the register from such a slot and SSE forms on the
// register alone and such slots, read. A run computes it once, before the loop and after each
// afterSample, into the frame, and the loop loads it from there (kSteadyLoadSize bytes) and jumps
// over the rest.
struct SteadyValue {
  int at;
  int size;
  int reg;
};
constexpr int kMaxSteadyValues = 4;
constexpr int kSteadyLoadSize = 8;  // movups xmm(reg),[r14+disp32]
// The steady values of code[start, size) (code[0, start) the leading copies and `inner` the copies
// further on, which the run makes before its loop) of three instructions or more, in code order,
// at most kMaxSteadyValues (x64).
std::vector<SteadyValue> SteadyValues(const BYTE* code, int size, int start, const std::vector<InnerSlotCopy>& inner);

// movaps xmm(reg),[rbp+slot] and movaps [rbp+slot],xmm(reg), appended.
void EmitSlotLoad(std::vector<BYTE>& code, const KeptSlot& kept);
void EmitSlotStore(std::vector<BYTE>& code, const KeptSlot& kept);

}  // namespace wb
