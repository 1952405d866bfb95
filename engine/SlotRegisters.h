// Data-block slots kept in registers across the samples of a run, in the copies of linked code
// that the engine runs instead of the buffers it lists (x64 only).
//
// The stages keep every value in the data block, so a value that one sample stores and the next
// reads (a filter's state, an oscillator's phase, a glide's level) waits for the store on the way
// from one sample to the next, and a value read several times is read from memory each time.
// KeepSlotsInRegisters gives such a slot one of xmm8..xmm15, which the stages never name, for the
// whole run: the loop loads it before the first sample, each store of the slot in the stretch
// becomes a move into the register and each read of it the same operation on the register (in
// place, each instruction as long as before, REX prefixes filling), and the loop stores the
// register back into the slot at the end of every sample, before anything outside the stretch
// (the channel stores, afterSample, the next run) may read the block. A slot is kept only where
// that is provably the same:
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
//    their SSE form first stores back the kept slots stored before them in the stretch.
// So the block holds, at the end of every sample and wherever the stretch may fault, exactly what
// the per-sample code leaves there.
#pragma once

#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace wb {

// At most this many slots are kept: xmm8 up to xmm15.
constexpr int kMaxKeptSlots = 8;

// Slots stored back into the block before the table read at `readAt` (from the stretch's
// start): each as (k, slot), slot in xmm(8 + k).
struct SlotStores {
  int readAt;
  std::vector<std::pair<int, int>> stores;
};

struct KeptSlots {
  std::vector<int> slots;  // offsets from rbp, slot k in xmm(8 + k)
  std::vector<SlotStores> beforeTableReads;
};

// Rewrites code[stretchStart, stretchStart + stretchSize) to keep slots in registers, given where
// its table reads lie ([at, at + size) from the stretch's start, as FindTableReadSpans finds
// them); none kept when nothing may be.
KeptSlots KeepSlotsInRegisters(std::vector<BYTE>& code, int stretchStart, int stretchSize,
                               const std::vector<std::pair<int, int>>& tableReads);

// movaps xmm(8 + k),[rbp+slot] and movaps [rbp+slot],xmm(8 + k), appended.
void EmitSlotLoad(std::vector<BYTE>& code, int k, int slot);
void EmitSlotStore(std::vector<BYTE>& code, int k, int slot);

}  // namespace wb
