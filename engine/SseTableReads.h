// The stream kinds' lane-wise table reads by SSE loads, for the copies of linked code that the
// engine runs instead of the buffers it lists (x64, and 32-bit x86).
//
// A stream kind reads a table lane by lane in one fixed form: push rcx; four times the lane's
// index into eax, then for each table read with it (one, or sine and cosine) the table into rcx,
// fld and fstp of one float; pop rcx (x86: fld [table+eax*4], ecx left alone). Four single stores and the wide load of them that the next
// piece of code makes cannot be forwarded, and stall every sample. ReadTablesBySse rewrites each
// such read of a stretch of linked code into an SSE form: for each table four movss loads, put
// together and stored at once, written in place between the read's push rcx and pop rcx where it
// fits (the bytes left over as filler prefixes of its register forms, engine/LinkedCodeReading.h;
// reads that follow one another directly share one push and pop, and a table that rcx already
// holds is not loaded again), else appended after the code with a jump there and back. It keeps
// every register but eax and rcx as it was (the ones it borrows go to the stack and back, the
// flags are not touched),
// or as good as it was: a borrowed register that the stretch overwrites before it reads it, on
// every way on from the read, is not kept (a way that leaves the stretch, or meets a call, a
// return, an indirect branch or a form the pass does not model, reads every register);
// leaves eax and rcx as the x87 form leaves them, and sets the quiet bit of a NaN as the x87 unit
// does, so the floats stored are the same bits.
//
// A fault in an SSE form is told at the x87 form's instruction: each RunMove says which
// instruction of the rewritten stretch a piece of an SSE form stands for.
//
// A code copy (CodeCopy) is a linked buffer copied with its table reads rewritten and its stored
// values forwarded (engine/StoredValueForwarding.h, in place); while it is
// registered, PlainCodeAddress turns an address in it into the same instruction of the buffer it
// was copied from, so that a fault in the copy is recorded as the listed buffer would have it.
// Registration and lookups run under the global engine mutex.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/CodeBuffer.h"
#include "engine/SlotRegisters.h"
#include "platform/WinTypes.h"

namespace wb {

// Machine code appended to a vector: bytes, and a 32-bit value little-endian.
void Emit(std::vector<BYTE>& code, std::initializer_list<BYTE> bytes);
void EmitInt(std::vector<BYTE>& code, int value);

// Bytes of a stretch of code that are data, not instructions: [from, to).
struct CodeSpan {
  int from = 0;
  int to = 0;
  bool IsEmpty() const { return from >= to; }
};

struct RunMove {
  int runStart;      // [runStart, runEnd) of the rewritten code
  int runEnd;
  int stagesOffset;  // the instruction it stands for, from the start of the stretch
};

// Rewrites the table reads of code[stretchStart, stretchStart + stretchSize) (their push rcx and
// pop rcx stay in place, the SSE form or a jump to it between them) and appends the SSE forms that
// do not fit in place to `code` (x64: and the 16 bytes of quiet bits every form reads, relative to
// itself, so the code must run from a 16-byte aligned address, as a code buffer's pages do).
// `moves` (when given) receives where each piece of a form stands in for the stretch.
// `storesFirst` (when given) names slots kept in registers that each read's SSE form stores back
// into the block first (engine/SlotRegisters.h). Answers where the quiet bits lie, with the int3
// filler that aligns them (empty when nothing reads them): data that a listing must not read as
// instructions.
CodeSpan ReadTablesBySse(std::vector<BYTE>& code, int stretchStart, int stretchSize, std::vector<RunMove>* moves,
                     const std::vector<SlotStores>* storesFirst = nullptr);

// Where the table reads of a stretch lie: [at, at + size) from its start.
std::vector<std::pair<int, int>> FindTableReadSpans(const BYTE* stretch, int size);

// After a fault in a table read's SSE form, told at the x87 form's instruction `offset` of
// stretch[0, size) (the code as linked, whose table reads are x87 forms) and taken with the data
// block `block`: writes into the block what the x87 form had stored before that instruction and
// the SSE form had not, the floats of the lanes before the faulting one with the quiet bit of a
// NaN set, so that the block is what the linked code leaves. (Where a second table's load faults,
// the SSE form has already stored the first table's later lanes, which the x87 form had not.)
void CompleteFaultedTableRead(const BYTE* stretch, int size, int offset, BYTE* block);

// Whether the table reads that lie in stretch[from, to) lie wholly in it and read only tables
// whose entries no longer change (code/WaveTables.h, WaveTableHoldsStill).
bool TableReadsHoldStill(const BYTE* stretch, int size, int from, int to);

// Those of `registers` (a mask of xmm0..xmm7) that a stretch overwrites before it reads them from
// `from` on, on every way through it: what a register holds when the stretch is left, or before
// an instruction or a branch not modelled, counts as read.
int DeadXmmRegisters(const BYTE* stretch, int size, int from, int registers);

// Whether a stretch of linked code passes control only to its own instructions and its end: no
// call, return, indirect branch, trap or branch out of it, every instruction one the passes read.
bool StaysInStretch(const BYTE* stretch, int size);

// A linked buffer's copy with its table reads by SSE loads.
class CodeCopy {
 public:
  CodeCopy() = default;
  ~CodeCopy();
  CodeCopy(const CodeCopy&) = delete;
  CodeCopy& operator=(const CodeCopy&) = delete;

  // Copies `plain` (which must outlive the copy or be followed by Clear or another Make) with the
  // table reads of [stretchStart, stretchEnd) rewritten and its stored values forwarded, and
  // registers the copy. With neither to do, or when the pages cannot be had, no copy
  // is made (false).
  bool Make(const CodeBuffer& plain, int stretchStart, int stretchEnd);
  // A copy of code of its own that holds plain[from, to) at `at` (from <= stretchStart <
  // stretchEnd <= to), the stretch rewritten as Make rewrites it; an address of its own
  // instructions stands for plain's first. False when the pages cannot be had.
  bool MakeAround(std::vector<BYTE> code, const CodeBuffer& plain, int from, int to, int at, int stretchStart,
                  int stretchEnd);
  void Clear();
  bool IsEmpty() const { return m_code.IsEmpty(); }
  CodeEntry Entry() const { return m_code.Entry(); }
  const CodeBuffer& Code() const { return m_code; }

 private:
  friend const void* PlainCodeAddress(const void* address);
  bool Register(const std::vector<BYTE>& code, const CodeBuffer& plain, int from, int to, int at, int stretchStart,
                std::vector<RunMove> moves);
  CodeBuffer m_code;
  const BYTE* m_plain = nullptr;
  int m_stretchStart = 0;
  // plain[m_from, m_to) stands at m_at of the copy.
  int m_from = 0;
  int m_to = 0;
  int m_at = 0;
  std::vector<RunMove> m_moves;
};

// The address of the same instruction in the buffer a registered copy was made from; the address
// itself when it lies in no copy.
const void* PlainCodeAddress(const void* address);

}  // namespace wb
