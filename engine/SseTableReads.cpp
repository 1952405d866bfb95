// The lane-wise table reads by SSE loads and the registered copies of linked code.
#include "engine/SseTableReads.h"


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "code/CompiledCode.h"
#include "code/WaveTables.h"
#include "compiler/asm/Disassembler.h"
#include "engine/LinkedCodeReading.h"
#include "engine/SlotRegisters.h"
#include "engine/StoredValueForwarding.h"

namespace wb {

void Emit(std::vector<BYTE>& code, std::initializer_list<BYTE> bytes) { code.insert(code.end(), bytes); }
void EmitInt(std::vector<BYTE>& code, int value) {
  BYTE bytes[4];
  std::memcpy(bytes, &value, 4);
  code.insert(code.end(), bytes, bytes + 4);
}

}  // namespace wb

namespace {

using wb::Emit;
using wb::EmitInt;
using wb::kLinkedX64;
using wb::ReadCodeInt;

// One lane-wise table read found in the stages: where it starts and its size, then the tables it
// reads with one index (one or more: the biquad coefficients read sine and cosine), the first
// lane of the index and of each table's destination (data-block offsets).
constexpr int kMaxTables = 4;
struct TableRead {
  int at;
  int size;
  int tables;
  uint64_t table[kMaxTables];
  int index;
  int destination[kMaxTables];
};
// The x87 form: push rcx; for each lane its index into eax, then for each table the table into
// rcx, fld and fstp of one float; pop rcx. The x86 form addresses the table directly: push ecx;
// for each lane the index into eax, then for each table fld [table+eax*4] and fstp; pop ecx.
constexpr int kIndexLoadSize = 6;
constexpr int kFldAt = kLinkedX64 ? 10 : 0;  // where the fld stands in a table load
constexpr int kTableLoadSize = kLinkedX64 ? 10 + 3 + 6 : 7 + 6;
constexpr int LaneSize(int tables) { return kIndexLoadSize + tables * kTableLoadSize; }
// Where lane k's fld of table t stands in a table read.
constexpr int LaneLoadOffset(int tables, int lane, int table) {
  return 1 + lane * LaneSize(tables) + kIndexLoadSize + table * kTableLoadSize + kFldAt;
}

bool Disjoint(int a, int b) { return a + 16 <= b || b + 16 <= a; }

// x64: mov rcx,table; fld dword [rcx+rax*4]; fstp dword [rbp+destination]
// x86: fld dword [table+eax*4]; fstp dword [ebp+destination]
bool MatchTableLoad(const BYTE* q, uint64_t& table, int& destination) {
  if constexpr (kLinkedX64) {
    if (q[0] != 0x48 || q[1] != 0xB9 || q[10] != 0xD9 || q[11] != 0x04 || q[12] != 0x81 || q[13] != 0xD9 ||
        q[14] != 0x9D)
      return false;
    std::memcpy(&table, q + 2, 8);
    destination = ReadCodeInt(q + 15);
  } else {
    if (q[0] != 0xD9 || q[1] != 0x04 || q[2] != 0x85 || q[7] != 0xD9 || q[8] != 0x9D) return false;
    uint32_t address;
    std::memcpy(&address, q + 3, 4);
    table = address;
    destination = ReadCodeInt(q + 9);
  }
  return true;
}

bool MatchTableRead(const BYTE* p, const BYTE* end, TableRead& read) {
  if (end - p < 2 + 4 * LaneSize(1) || p[0] != 0x51) return false;
  // The tables of lane 0 (mov eax,[rbp+index] first).
  const BYTE* q = p + 1;
  if (q[0] != 0x8B || q[1] != 0x85) return false;
  read.index = ReadCodeInt(q + 2);
  read.tables = 0;
  for (const BYTE* t = q + kIndexLoadSize; read.tables < kMaxTables && end - t >= kTableLoadSize; t += kTableLoadSize) {
    if (!MatchTableLoad(t, read.table[read.tables], read.destination[read.tables])) break;
    ++read.tables;
  }
  if (read.tables == 0) return false;
  read.size = 2 + 4 * LaneSize(read.tables);
  if (end - p < read.size || p[read.size - 1] != 0x59) return false;
  for (int lane = 1; lane < 4; ++lane) {
    q = p + 1 + lane * LaneSize(read.tables);
    if (q[0] != 0x8B || q[1] != 0x85 || ReadCodeInt(q + 2) != read.index + 4 * lane) return false;
    for (int t = 0; t < read.tables; ++t) {
      uint64_t table;
      int destination;
      if (!MatchTableLoad(q + kIndexLoadSize + t * kTableLoadSize, table, destination) || table != read.table[t] ||
          destination != read.destination[t] + 4 * lane)
        return false;
    }
  }
  // Every index is read before the first store: no destination may be another lane's index (one
  // table may store over its own index, as each lane's index is read before its store), and the
  // destinations of several tables are stored one table after another, so they must not meet.
  for (int t = 0; t < read.tables; ++t) {
    const bool own = read.tables == 1 && read.destination[t] == read.index;
    if (!own && !Disjoint(read.destination[t], read.index)) return false;
    for (int u = 0; u < t; ++u)
      if (!Disjoint(read.destination[t], read.destination[u])) return false;
  }
  return true;
}

// The table reads at instruction boundaries of the stages; the search ends at an instruction the
// disassembler does not know.
std::vector<TableRead> FindTableReads(const BYTE* stages, int size) {
  std::vector<TableRead> reads;
  wb::WalkLinkedCode(stages, size, [&](int at, int& length) {
    TableRead read;
    if (MatchTableRead(stages + at, stages + size, read)) {
      read.at = at;
      reads.push_back(read);
      length = read.size;
    }
    return true;
  });
  return reads;
}

// The registers an SSE form borrows.
constexpr int kScratch = wb::kTableReadScratch;
constexpr int kMaxSteps = 4096;

bool SseTableReadsIn(BYTE op, std::initializer_list<BYTE> ops) {
  for (BYTE o : ops)
    if (o == op) return true;
  return false;
}

// The legacy prefixes and REX bytes before an opcode: where the opcode is, the last operand
// prefix (66, F2 or F3) and whether a REX byte names registers from 8 up.
int SkipPrefixes(const BYTE* p, int length, BYTE& prefix, bool& highRegisters) {
  prefix = 0;
  highRegisters = false;
  int i = 0;
  for (; i < length; ++i) {
    const BYTE b = p[i];
    if (b == 0x66 || b == 0xF2 || b == 0xF3)
      prefix = b;
    else if (wb::IsRexByte(b) && kLinkedX64)
      highRegisters = highRegisters || (b & 7) != 0;
    else if (!SseTableReadsIn(b, {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x67, 0xF0}))
      break;
  }
  return i;
}

// How an instruction passes control on: to the next one, to a relative target (always, or when
// its condition holds), or somewhere not followed (a call, a return, an indirect or prefixed
// branch, a trap).
enum class Flow { kNext, kJump, kBranch, kUnknown };
Flow FlowOf(const BYTE* p, int at, int length, int& target) {
  switch (wb::RelativeTransferOf(p, at, length, target)) {
    case wb::RelativeTransfer::kJump:
      return Flow::kJump;
    case wb::RelativeTransfer::kBranch:
      return Flow::kBranch;
    case wb::RelativeTransfer::kCall:
      return Flow::kUnknown;
    case wb::RelativeTransfer::kNone:
      break;
  }
  BYTE prefix;
  bool high;
  const int i = SkipPrefixes(p, length, prefix, high);
  if (i >= length) return Flow::kUnknown;
  const BYTE op = p[i];
  if ((op >= 0x70 && op <= 0x7F) || (op >= 0xE0 && op <= 0xE3) ||
      SseTableReadsIn(op, {0x9A, 0xC2, 0xC3, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xE8, 0xE9, 0xEA, 0xEB, 0xF4}))
    return Flow::kUnknown;
  if (op == 0xFF && (i + 1 >= length || (((p[i + 1] >> 3) & 7) >= 2 && ((p[i + 1] >> 3) & 7) <= 5)))
    return Flow::kUnknown;
  if (op == 0x0F && (i + 1 >= length || SseTableReadsIn(p[i + 1], {0x05, 0x07, 0x0B, 0x34, 0x35}) ||
                     (p[i + 1] >= 0x80 && p[i + 1] <= 0x8F)))
    return Flow::kUnknown;
  return Flow::kNext;
}

// Which of xmm0..xmm7 (masks) an instruction that passes control to the next one reads and
// writes, for the modelled forms: an instruction without the 0F escape (integer, x87, pushes and
// pops) touches none, nor do the integer 0F forms listed; an operand in xmm8 and up is none of
// them; VEX forms and the 0F forms not listed are not modelled (false).
bool XmmUse(const BYTE* p, int length, int& reads, int& writes) {
  reads = writes = 0;
  BYTE prefix;
  bool high;
  const int i = SkipPrefixes(p, length, prefix, high);
  if (i >= length || p[i] == 0xC4 || p[i] == 0xC5 || p[i] == 0x62 || wb::IsRexByte(p[i])) return false;
  if (p[i] != 0x0F || wb::IsNop(p + i, length - i)) return true;
  if (i + 2 >= length) return false;
  const BYTE op = p[i + 1], modrm = p[i + 2];
  if ((op >= 0x40 && op <= 0x4F) || (op >= 0x90 && op <= 0x9F) || SseTableReadsIn(op, {0xAF, 0xB6, 0xB7, 0xBE, 0xBF}))
    return true;  // cmov, setcc, imul, movzx, movsx
  // A REX prefix naming xmm8 and up (the slots kept in registers) leaves that operand out.
  BYTE rex = 0;
  for (int k = 0; k < i; ++k)
    if (kLinkedX64 && wb::IsRexByte(p[k])) rex = p[k];
  if (high && (rex & 2)) return false;  // an index register from 8 up: not modelled
  const bool isReg = (modrm >> 6) == 3;
  const int reg = (rex & 4) ? 0 : 1 << ((modrm >> 3) & 7);
  const int rm = isReg && !(rex & 1) ? 1 << (modrm & 7) : 0;
  // reg written from r/m alone (moves, conversions, reciprocals, roots, one-source shuffles)
  const bool load = (prefix == 0 && SseTableReadsIn(op, {0x10, 0x28, 0x51, 0x52, 0x53, 0x5A, 0x5B})) ||
                    (prefix == 0x66 && SseTableReadsIn(op, {0x10, 0x28, 0x5A, 0x5B, 0x6E, 0x6F, 0x70})) ||
                    (prefix == 0xF3 && (SseTableReadsIn(op, {0x5B, 0x6F}) || (!isReg && SseTableReadsIn(op, {0x10, 0x7E})))) ||
                    (prefix == 0xF2 && !isReg && op == 0x10);
  // reg combined with r/m into reg
  const bool combine =
      (prefix == 0 && SseTableReadsIn(op, {0x12, 0x14, 0x15, 0x16, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5C, 0x5D, 0x5E, 0x5F,
                              0xC2, 0xC6})) ||
      (prefix == 0x66 && (SseTableReadsIn(op, {0x14, 0x15, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5C, 0x5D, 0x5E, 0x5F, 0xC2, 0xC6}) ||
                          (op >= 0x60 && op <= 0x6D) || (op >= 0x74 && op <= 0x76) ||
                          (op >= 0xD1 && op <= 0xFE && !SseTableReadsIn(op, {0xD6, 0xD7, 0xE6, 0xE7, 0xF0, 0xF7})))) ||
      ((prefix == 0xF3 || prefix == 0xF2) && (SseTableReadsIn(op, {0x2A, 0x51, 0x58, 0x59, 0x5C, 0x5D, 0x5E, 0x5F, 0xC2}) ||
                                              (isReg && op == 0x10))) ||
      (prefix == 0xF3 && SseTableReadsIn(op, {0x52, 0x53}));
  // r/m written from reg (stores, and register moves the other way round)
  const bool store = (prefix == 0 && SseTableReadsIn(op, {0x11, 0x29})) || (prefix == 0x66 && SseTableReadsIn(op, {0x11, 0x29, 0x7F})) ||
                     (prefix == 0xF3 && op == 0x7F);
  if (load) {
    reads = rm;
    writes = reg;
  } else if (combine) {
    // A register combined with itself by xor is zero whatever it held.
    const bool zero = isReg && rm == reg && (op == 0x57 || (prefix == 0x66 && op == 0xEF));
    reads = zero ? 0 : reg | rm;
    writes = reg;
  } else if (store) {
    reads = reg;
    writes = rm;
  } else if ((prefix == 0xF3 || prefix == 0xF2) && op == 0x11) {  // movss / movsd r/m, reg
    reads = reg | rm;
    writes = rm;
  } else if (prefix == 0x66 && op >= 0x71 && op <= 0x73 && isReg) {  // shifts by an immediate
    reads = writes = rm;
  } else {
    return false;
  }
  return true;
}

alignas(16) const uint32_t kQuietBit[4] = {0x00400000, 0x00400000, 0x00400000, 0x00400000};

void EmitInt64(std::vector<BYTE>& code, uint64_t value) {
  BYTE bytes[8];
  std::memcpy(bytes, &value, 8);
  code.insert(code.end(), bytes, bytes + 8);
}

// The SSE form of a table read, appended to `form`, whose first byte will stand at `base` of the
// code: table after table, the four lanes loaded, put together, quieted and stored at once. Its
// lane loads are told as the x87 form's fld, the rest as the read's start (`at` is the read's
// place in the stages). `filler` prefix bytes go before its register forms, at most
// kMaxFillerPrefixes before each, for a form written in place; what is left of them is returned.
// `held` is the table that rcx already holds (x64; 0: none), and then the one it is left with.
int EmitTableRead(std::vector<BYTE>& form, int base, const TableRead& read, int dead, std::vector<wb::RunMove>* moves,
                  const wb::SlotStores* storesFirst, std::vector<int>& quietUses, int filler, uint64_t& held) {
  const int start = static_cast<int>(form.size());
  // A form without a memory operand, behind as many filler prefixes as are left for it.
  auto plain = [&](std::initializer_list<BYTE> bytes) {
    const int prefixes = std::min(filler, wb::kMaxFillerPrefixes);
    form.insert(form.end(), static_cast<size_t>(prefixes), wb::kFillerPrefix);
    filler -= prefixes;
    Emit(form, bytes);
  };
  if (storesFirst)
    for (const wb::KeptSlot& kept : storesFirst->stores) wb::EmitSlotStore(form, kept);
  const int kept = kScratch & ~dead;
  if (kept && kLinkedX64) form.push_back(0x48);
  if (kept) Emit(form, {0x8D, 0x64, 0x24, 0xD0});                  // lea rsp,[rsp-48]
  if (kept & 2) Emit(form, {0xF3, 0x0F, 0x7F, 0x0C, 0x24});        // movdqu [rsp],xmm1
  if (kept & 4) Emit(form, {0xF3, 0x0F, 0x7F, 0x54, 0x24, 0x10});  // movdqu [rsp+16],xmm2
  if (kept & 8) Emit(form, {0xF3, 0x0F, 0x7F, 0x5C, 0x24, 0x20});  // movdqu [rsp+32],xmm3
  for (int t = 0; t < read.tables; ++t) {
    if (kLinkedX64 && read.table[t] != held) {
      plain({0x48, 0xB9});                           // mov rcx,table
      EmitInt64(form, read.table[t]);
      held = read.table[t];
    }
    const BYTE lanes[4] = {0x0C, 0x14, 0x14, 0x1C};  // xmm1, xmm2, xmm2, xmm3
    for (int lane = 0; lane < 4; ++lane) {
      Emit(form, {0x8B, 0x85});                      // mov eax,[rbp+index+4*lane]
      EmitInt(form, read.index + 4 * lane);
      const int load = static_cast<int>(form.size());
      if constexpr (kLinkedX64) {
        Emit(form, {0xF3, 0x0F, 0x10, lanes[lane], 0x81});  // movss xmmN,[rcx+rax*4]
      } else {
        Emit(form, {0xF3, 0x0F, 0x10, lanes[lane], 0x85});  // movss xmmN,[table+eax*4]
        EmitInt(form, static_cast<int>(read.table[t]));
      }
      if (moves)
        moves->push_back({base + load, base + static_cast<int>(form.size()),
                          read.at + LaneLoadOffset(read.tables, lane, t)});
      if (lane == 1) plain({0x0F, 0x14, 0xCA});      // unpcklps xmm1,xmm2
    }
    plain({0x0F, 0x14, 0xD3});                       // unpcklps xmm2,xmm3
    plain({0x0F, 0x16, 0xCA});                       // movlhps xmm1,xmm2
    plain({0x0F, 0x28, 0xD1});                       // movaps xmm2,xmm1
    plain({0x0F, 0xC2, 0xD2, 0x03});                 // cmpunordps xmm2,xmm2
    // andps xmm2,[kQuietBit] (x86), andps xmm2,[rip+the copy after the forms] (x64)
    Emit(form, {0x0F, 0x54, 0x15});
    if (kLinkedX64) quietUses.push_back(base + static_cast<int>(form.size()));
    EmitInt(form, static_cast<int>(reinterpret_cast<uintptr_t>(kQuietBit)));
    plain({0x0F, 0x56, 0xCA});                       // orps xmm1,xmm2
    Emit(form, {0x0F, 0x11, 0x8D});                  // movups [rbp+destination],xmm1
    EmitInt(form, read.destination[t]);
  }
  if (kept & 2) Emit(form, {0xF3, 0x0F, 0x6F, 0x0C, 0x24});        // movdqu xmm1,[rsp]
  if (kept & 4) Emit(form, {0xF3, 0x0F, 0x6F, 0x54, 0x24, 0x10});  // movdqu xmm2,[rsp+16]
  if (kept & 8) Emit(form, {0xF3, 0x0F, 0x6F, 0x5C, 0x24, 0x20});  // movdqu xmm3,[rsp+32]
  if (kept && kLinkedX64) form.push_back(0x48);
  if (kept) Emit(form, {0x8D, 0x64, 0x24, 0x30});                  // lea rsp,[rsp+48]
  // The rest of it is told at the read's start.
  if (moves) moves->push_back({base + start, base + static_cast<int>(form.size()), read.at});
  return filler;
}

}  // namespace

namespace wb {

int DeadXmmRegisters(const BYTE* stretch, int size, int from, int registers) {
  int live = 0;
  int steps = 0;
  std::vector<int> seen(static_cast<size_t>(size), 0);
  std::vector<std::pair<int, int>> ways{{from, registers}};
  while (!ways.empty()) {
    auto [at, open] = ways.back();
    ways.pop_back();
    while ((open &= ~live) != 0) {
      if (at < 0 || at >= size || ++steps > kMaxSteps) {
        live |= open;
        break;
      }
      int& known = seen[static_cast<size_t>(at)];
      if ((known | open) == known) break;  // gone this way with these already
      known |= open;
      const BYTE* p = stretch + at;
      const int length = wb::LinkedInstructionLength(stretch, size, at);
      if (length == 0) {
        live |= open;
        break;
      }
      int target = 0;
      const Flow flow = FlowOf(p, at, length, target);
      if (flow == Flow::kJump || flow == Flow::kBranch) {
        if (flow == Flow::kBranch) ways.push_back({at + length, open});
        at = target;
        continue;
      }
      int reads = 0, writes = 0;
      if (flow == Flow::kUnknown || !XmmUse(p, length, reads, writes)) {
        live |= open;
        break;
      }
      live |= open & reads;
      open &= ~(reads | writes);
      at += length;
    }
  }
  return registers & ~live;
}

std::vector<std::pair<int, int>> FindTableReadSpans(const BYTE* stretch, int size) {
  std::vector<std::pair<int, int>> spans;
  for (const TableRead& read : FindTableReads(stretch, size)) spans.push_back({read.at, read.size});
  return spans;
}

void CompleteFaultedTableRead(const BYTE* stretch, int size, int offset, BYTE* block) {
  for (const TableRead& read : FindTableReads(stretch, size)) {
    if (offset < read.at || offset >= read.at + read.size) continue;
    for (int lane = 0; lane < 4; ++lane)
      for (int t = 0; t < read.tables; ++t) {
        if (read.at + LaneLoadOffset(read.tables, lane, t) != offset) continue;
        // The SSE form loads table after table, four lanes each: the x87 form's lanes before this
        // one, of the tables from this one on, are not in the block yet.
        for (int u = t; u < read.tables; ++u)
          for (int earlier = 0; earlier < lane; ++earlier) {
            int index;
            std::memcpy(&index, block + read.index + 4 * earlier, 4);
            const auto* table = reinterpret_cast<const BYTE*>(static_cast<uintptr_t>(read.table[u]));
            uint32_t bits;
            std::memcpy(&bits, table + 4 * static_cast<int64_t>(static_cast<uint32_t>(index)), 4);
            if ((bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu)) bits |= 0x00400000u;  // as fld sets it
            std::memcpy(block + read.destination[u] + 4 * earlier, &bits, 4);
          }
        return;
      }
    return;
  }
}

bool TableReadsHoldStill(const BYTE* stretch, int size, int from, int to) {
  for (const TableRead& read : FindTableReads(stretch, size)) {
    if (read.at + read.size <= from || read.at >= to) continue;
    if (read.at < from || read.at + read.size > to) return false;
    for (int t = 0; t < read.tables; ++t)
      if (!WaveTableHoldsStill(reinterpret_cast<const void*>(static_cast<uintptr_t>(read.table[t])))) return false;
  }
  return true;
}

bool StaysInStretch(const BYTE* stretch, int size) {
  return WalkLinkedCode(stretch, size, [&](int at, int length) {
    int target = 0;
    switch (FlowOf(stretch + at, at, length, target)) {
      case Flow::kUnknown:
        return false;
      case Flow::kJump:
      case Flow::kBranch:
        return target >= 0 && target <= size;
      case Flow::kNext:
        break;
    }
    return true;
  });
}

CodeSpan ReadTablesBySse(std::vector<BYTE>& code, int stretchStart, int stretchSize, std::vector<RunMove>* moves,
                         const std::vector<SlotStores>* storesFirst) {
  if (moves) moves->clear();
  const std::vector<TableRead> reads = FindTableReads(code.data() + stretchStart, stretchSize);
  // The registers each read may leave as it finds them, known before any read is rewritten.
  std::vector<int> dead;
  for (const TableRead& read : reads)
    dead.push_back(DeadXmmRegisters(code.data() + stretchStart, stretchSize, read.at + read.size - 1, kScratch));
  std::vector<int> quietUses;  // x64: where a form reads the quiet bits
  auto storesBefore = [&](const TableRead& read) -> const SlotStores* {
    if (storesFirst)
      for (const SlotStores& s : *storesFirst)
        if (s.readAt == read.at) return &s;
    return nullptr;
  };
  // Reads first to last in place, between the first one's push rcx and the last one's pop rcx
  // (the pops and pushes between them, which would give rcx back only to keep it again, become
  // filler), the register forms taking the bytes left over as filler prefixes; false (nothing
  // written) when they do not fit.
  auto inPlace = [&](size_t first, size_t last) {
    const int from = stretchStart + reads[first].at + 1;
    const int to = stretchStart + reads[last].at + reads[last].size - 1;
    auto forms = [&](std::vector<BYTE>& form, std::vector<RunMove>* formMoves, std::vector<int>& uses, int filler) {
      uint64_t held = 0;
      for (size_t k = first; k <= last; ++k)
        filler = EmitTableRead(form, from, reads[k], dead[k], formMoves, storesBefore(reads[k]), uses, filler, held);
      return filler;
    };
    std::vector<BYTE> form;
    std::vector<int> uses;
    forms(form, nullptr, uses, 0);
    const int size = static_cast<int>(form.size());
    if (size > to - from) return false;
    const size_t moved = moves ? moves->size() : 0;
    form.clear();
    uses.clear();
    if (forms(form, moves, uses, to - from - size) != 0) {
      if (moves) moves->resize(moved);
      return false;
    }
    std::copy(form.begin(), form.end(), code.begin() + from);
    quietUses.insert(quietUses.end(), uses.begin(), uses.end());
    return true;
  };
  for (size_t n = 0; n < reads.size();) {
    // The reads that follow this one with nothing between them go together where they fit.
    size_t last = n;
    while (last + 1 < reads.size() && reads[last].at + reads[last].size == reads[last + 1].at) ++last;
    if (last > n && inPlace(n, last)) {
      n = last + 1;
      continue;
    }
    const TableRead& read = reads[n];
    if (inPlace(n, n)) {
      ++n;
      continue;
    }
    // Elsewhere: push rcx, a jump to the SSE form appended after the code, filler never run,
    // pop rcx (where it returns, which leaves rcx as the x87 form does).
    const int at = stretchStart + read.at;
    const int back = at + read.size - 1;
    std::fill(code.begin() + at + 1, code.begin() + back, BYTE{0x90});
    code[static_cast<size_t>(at) + 1] = 0xE9;
    const int rel = static_cast<int>(code.size()) - (at + 6);
    std::memcpy(code.data() + at + 2, &rel, 4);
    std::vector<BYTE> form;
    uint64_t held = 0;
    EmitTableRead(form, static_cast<int>(code.size()), read, dead[n], moves, storesBefore(read), quietUses, 0, held);
    code.insert(code.end(), form.begin(), form.end());
    Emit(code, {0xE9});                                // jmp back
    EmitInt(code, back - static_cast<int>(code.size() + 4));
    if (moves) moves->back().runEnd = static_cast<int>(code.size());
    ++n;
  }
  if (quietUses.empty()) return {};
  // x64: the quiet bits after the forms, 16-byte aligned (as the code's start is), read relative
  // to the instruction that reads them.
  const int data = static_cast<int>(code.size());
  while (code.size() % 16) code.push_back(0xCC);
  const int constant = static_cast<int>(code.size());
  const BYTE* bits = reinterpret_cast<const BYTE*>(kQuietBit);
  code.insert(code.end(), bits, bits + sizeof kQuietBit);
  for (int use : quietUses) {
    const int rel = constant - (use + 4);
    std::memcpy(code.data() + use, &rel, 4);
  }
  return {data, static_cast<int>(code.size())};
}

namespace {
// The registered copies (under the global engine mutex).
std::vector<const CodeCopy*>& Copies() {
  static std::vector<const CodeCopy*> copies;
  return copies;
}
}  // namespace

CodeCopy::~CodeCopy() { Clear(); }

void CodeCopy::Clear() {
  if (m_plain) {
    auto& copies = Copies();
    copies.erase(std::remove(copies.begin(), copies.end(), this), copies.end());
  }
  m_code = CodeBuffer();
  m_plain = nullptr;
  m_moves.clear();
}

bool CodeCopy::Make(const CodeBuffer& plain, int stretchStart, int stretchEnd) {
  Clear();
  if (plain.IsEmpty() || stretchStart < 0 || stretchEnd > plain.size || stretchStart >= stretchEnd) return false;
  std::vector<BYTE> code(plain.Data(), plain.Data() + plain.size);
  std::vector<RunMove> moves;
  const int forwarded = ForwardStoredValues(code, stretchStart, stretchEnd - stretchStart);
  ReadTablesBySse(code, stretchStart, stretchEnd - stretchStart, &moves);
  if (moves.empty() && forwarded == 0) return false;
  return Register(code, plain, 0, plain.size, 0, stretchStart, std::move(moves));
}

bool CodeCopy::MakeAround(std::vector<BYTE> code, const CodeBuffer& plain, int from, int to, int at,
                          int stretchStart, int stretchEnd) {
  Clear();
  if (plain.IsEmpty() || from < 0 || from > stretchStart || stretchStart >= stretchEnd || stretchEnd > to ||
      to > plain.size || at < 0 || at + (to - from) > static_cast<int>(code.size()))
    return false;
  std::vector<RunMove> moves;
  const int start = at + stretchStart - from;
  ForwardStoredValues(code, start, stretchEnd - stretchStart);
  ReadTablesBySse(code, start, stretchEnd - stretchStart, &moves);
  return Register(code, plain, from, to, at, stretchStart, std::move(moves));
}

bool CodeCopy::Register(const std::vector<BYTE>& code, const CodeBuffer& plain, int from, int to, int at,
                        int stretchStart, std::vector<RunMove> moves) {
  if (!AssignCodeBuffer(m_code, code.data(), static_cast<int>(code.size()))) {
    m_code = CodeBuffer();
    return false;
  }
  m_moves = std::move(moves);
  m_plain = plain.Data();
  m_stretchStart = stretchStart;
  m_from = from;
  m_to = to;
  m_at = at;
  Copies().push_back(this);
  return true;
}

const void* PlainCodeAddress(const void* address) {
  const BYTE* at = static_cast<const BYTE*>(address);
  for (const CodeCopy* copy : Copies()) {
    const BYTE* base = copy->m_code.Data();
    if (!base || at < base || at >= base + copy->m_code.size) continue;
    for (const RunMove& move : copy->m_moves)
      if (at >= base + move.runStart && at < base + move.runEnd)
        return copy->m_plain + copy->m_stretchStart + move.stagesOffset;
    // Outside the SSE forms the copied instructions stand where the plain buffer's do; the
    // copy's own instructions before them for the plain buffer's first.
    const int offset = static_cast<int>(at - base) - copy->m_at;
    if (offset >= 0 && offset < copy->m_to - copy->m_from) return copy->m_plain + copy->m_from + offset;
    return copy->m_at > 0 ? copy->m_plain : address;
  }
  return address;
}

}  // namespace wb
