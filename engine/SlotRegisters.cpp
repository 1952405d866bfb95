// Data-block slots kept in registers across the samples of a run.
#include "engine/SlotRegisters.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

#include "compiler/asm/Disassembler.h"
#include "engine/LinkedCodeReading.h"
#include "engine/SseTableReads.h"

namespace {

using wb::ReadCodeInt;

constexpr int kSlotSize = 16;
constexpr int kRbp = 5;
constexpr BYTE kRexB = 0x41;  // REX.B: r/m names xmm8 up
constexpr BYTE kRexR = 0x44;  // REX.R: reg names xmm8 up

bool In(BYTE op, std::initializer_list<BYTE> ops) {
  for (BYTE o : ops)
    if (o == op) return true;
  return false;
}

// What one instruction means to the pass.
enum class Effect {
  kNone,     // touches no slot and reads no memory it does not name
  kStore,    // a whole 16-byte store from an xmm register to [rbp+slot] (movaps, movups)
  kRead,     // a whole 16-byte read of [rbp+slot] by a packed single operation
  kOther,    // any other access of [rbp+disp]: the 16 bytes from disp stay in memory
  kBarrier,  // reads memory it does not name, or may fault: every kept slot must be in memory
  kStop,     // anything else: nothing is kept
};
struct Decoded {
  Effect effect = Effect::kStop;
  int slot = 0;
  int opcode = 0;  // where the 0F escape is
  int reg = 0;     // modrm.reg
  int imm = 0;     // trailing immediate bytes of a read
  int size = 0;    // bytes from slot that another access may touch
  bool unnamed = false;  // a barrier that reads memory it does not name (not only one that may fault)
  bool onlyWrites = false;  // a store that reads nothing of what it writes (kStore, and kOther's stores)
  bool onlyReads = false;   // an access that writes no memory (kRead, and kOther's reads)
};

// Forms whose memory operand is only written: the moves from a register (integer, SSE and
// immediate ones) and the x87 stores of a float, a double or an integer.
bool OnlyWrites(bool twoByte, BYTE prefix, BYTE op, int reg) {
  if (!twoByte)
    return In(op, {0x88, 0x89}) || (In(op, {0xC6, 0xC7}) && reg == 0) ||
           (In(op, {0xD9, 0xDD, 0xDB}) && (reg == 2 || reg == 3));
  switch (prefix) {
    case 0: return In(op, {0x11, 0x13, 0x17, 0x29, 0x2B, 0xE7});
    case 0x66: return In(op, {0x11, 0x13, 0x17, 0x29, 0x2B, 0x7E, 0x7F, 0xD6, 0xE7});
    case 0xF3: return In(op, {0x11, 0x7F});
    case 0xF2: return op == 0x11;
    default: return false;
  }
}

// How many bytes from its address an access of a form other than a whole store or read may
// touch: 16 for the SSE forms, the x87 memory forms by their operand (the environment and state
// forms far more), 8 for a REX.W integer form or a push or pop of memory, 4 for the other integer
// forms (and the 8- and 16-bit ones).
int AccessSize(bool twoByte, BYTE rex, BYTE op, int reg) {
  if (twoByte) return 16;
  switch (op) {
    case 0xD8: case 0xDA: case 0xDE: return 4;
    case 0xD9: return reg <= 3 ? 4 : 512;
    case 0xDC: return 8;
    case 0xDD: return reg <= 3 ? 8 : 512;
    case 0xDB: return reg <= 3 ? 4 : 16;
    case 0xDF: return 16;
    case 0x8F: case 0xFF: return 8;
    default: return (rex & 8) ? 8 : 4;
  }
}

// Packed single forms (no prefix) whose register form computes what the memory form does from a
// whole, aligned 16-byte operand: moves, arithmetic, logic, compares, shuffles, conversions.
bool WholeRead(BYTE op, int& imm) {
  imm = (op == 0xC2 || op == 0xC6) ? 1 : 0;
  return In(op, {0x10, 0x28, 0x14, 0x15, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C, 0x5D,
                 0x5E, 0x5F, 0xC2, 0xC6});
}

// Forms that read their r/m operand and write no memory.
bool ReadsOnly(bool twoByte, BYTE prefix, BYTE op, int reg) {
  if (!twoByte) {
    if (In(op, {0x02, 0x03, 0x0A, 0x0B, 0x12, 0x13, 0x1A, 0x1B, 0x22, 0x23, 0x2A, 0x2B, 0x32, 0x33, 0x38, 0x39, 0x3A,
                0x3B, 0x63, 0x69, 0x6B, 0x84, 0x85, 0x8A, 0x8B, 0xD8, 0xDA, 0xDC, 0xDE}))
      return true;
    if (In(op, {0x80, 0x81, 0x83})) return reg == 7;
    if (In(op, {0xF6, 0xF7})) return reg != 2 && reg != 3;
    if (op == 0xD9 || op == 0xDB || op == 0xDD) return reg == 0;
    if (op == 0xDF) return reg == 0 || reg == 5;
    if (op == 0xFF) return reg == 6;
    return false;
  }
  if ((op >= 0x40 && op <= 0x4F) || In(op, {0xAF, 0xB6, 0xB7, 0xBE, 0xBF})) return true;
  switch (prefix) {
    case 0:
      return In(op, {0x10, 0x12, 0x14, 0x15, 0x16, 0x28, 0x2E, 0x2F, 0x5A, 0x5B, 0xC2, 0xC6}) || (op >= 0x51 && op <= 0x5F);
    case 0x66:
      return In(op, {0x10, 0x12, 0x14, 0x15, 0x16, 0x28, 0x2E, 0x2F, 0x51, 0x5A, 0x5B, 0x6E, 0x6F, 0x70, 0xC2, 0xC6}) ||
             (op >= 0x54 && op <= 0x5F) || (op >= 0x60 && op <= 0x6D) || (op >= 0x74 && op <= 0x76) ||
             (op >= 0xD1 && op <= 0xFE && !In(op, {0xD6, 0xD7, 0xE7, 0xF7}));
    case 0xF3:
      return In(op, {0x10, 0x2A, 0x2C, 0x2D, 0x51, 0x52, 0x53, 0x5A, 0x5B, 0x6F, 0x7E, 0xC2, 0xE6}) ||
             (op >= 0x58 && op <= 0x5F);
    case 0xF2:
      return In(op, {0x10, 0x2A, 0x2C, 0x2D, 0x51, 0x5A, 0xC2, 0xE6, 0xF0}) || (op >= 0x58 && op <= 0x5F);
    default:
      return false;
  }
}

// Forms that write the general register named by modrm.reg.
bool WritesReg(bool twoByte, BYTE op) {
  if (!twoByte)
    return In(op, {0x02, 0x03, 0x0A, 0x0B, 0x12, 0x13, 0x1A, 0x1B, 0x22, 0x23, 0x2A, 0x2B, 0x32, 0x33, 0x63, 0x69, 0x6B,
                   0x86, 0x87, 0x8A, 0x8B, 0x8D});
  return (op >= 0x40 && op <= 0x4F) || In(op, {0xAF, 0xB6, 0xB7, 0xBE, 0xBF, 0x2C, 0x2D, 0x50, 0xC5, 0xD7});
}

// One-byte opcodes followed by a ModRM byte.
bool OneByteModrm(BYTE op) {
  return (op < 0x40 && (op & 7) < 4) || In(op, {0x63, 0x69, 0x6B, 0xC0, 0xC1, 0xC6, 0xC7, 0xF6, 0xF7, 0xFE, 0xFF}) ||
         (op >= 0x80 && op <= 0x8F) || (op >= 0xD0 && op <= 0xD3) || (op >= 0xD8 && op <= 0xDF);
}

// One-byte opcodes without ModRM that touch neither memory (but the stack) nor rbp, nor pass
// control on.
bool OneBytePlain(BYTE op) {
  if (op < 0x40) return (op & 7) == 4 || (op & 7) == 5;  // ALU al/eax,imm
  if (op >= 0x50 && op <= 0x5F) return op != 0x58 + kRbp;
  if (op >= 0x90 && op <= 0x97) return op != 0x90 + kRbp;
  if (op >= 0xB0 && op <= 0xBF) return op != 0xB8 + kRbp;
  return In(op, {0x68, 0x6A, 0x98, 0x99, 0x9C, 0x9D, 0xA8, 0xA9, 0xF5, 0xF8, 0xF9, 0xFC, 0xFD});
}

Decoded Decode(const BYTE* p, int length, int at, int stretchSize) {
  Decoded d;
  int i = 0;
  BYTE prefix = 0, rex = 0;
  for (; i < length; ++i) {
    const BYTE b = p[i];
    if (b == 0x66 || b == 0xF2 || b == 0xF3)
      prefix = b;
    else if (wb::IsRexByte(b) && wb::kLinkedX64)
      rex = b;
    else if (!In(b, {0x26, 0x2E, 0x36, 0x3E}))
      break;
  }
  if (i >= length || (rex & 7)) return d;  // registers from 8 up, or nothing
  if (!wb::kLinkedX64 && wb::IsRexByte(p[i])) return d;  // inc or dec of a register: not read
  if (wb::IsNop(p + i, length - i)) {
    d.effect = Effect::kNone;
    return d;
  }
  // Relative branches forward inside the stretch (landing on an instruction: checked by the caller).
  int target = 0;
  const wb::RelativeTransfer transfer = i == 0 ? wb::RelativeTransferOf(p, at, length, target) : wb::RelativeTransfer::kNone;
  if (transfer == wb::RelativeTransfer::kJump || transfer == wb::RelativeTransfer::kBranch) {
    if (target > at && target <= stretchSize && !(p[0] >= 0xE0 && p[0] <= 0xE3)) d.effect = Effect::kNone;
    return d;
  }
  const bool twoByte = p[i] == 0x0F;
  const int opAt = twoByte ? i + 1 : i;
  if (opAt >= length) return d;
  const BYTE op = p[opAt];
  d.opcode = i;
  if (twoByte) {
    if ((op >= 0x80 && op <= 0x8F) || In(op, {0x38, 0x3A, 0x77, 0xAE}) || op < 0x10 || (op >= 0x30 && op <= 0x37) ||
        (op >= 0xA0 && op <= 0xA3) || (op >= 0xC8 && op <= 0xCF))
      return d;
  } else {
    if (OneBytePlain(op)) {
      d.effect = Effect::kNone;
      return d;
    }
    if (!OneByteModrm(op)) return d;
  }
  if (opAt + 1 >= length) return d;
  const BYTE m = p[opAt + 1];
  const int mod = m >> 6, reg = (m >> 3) & 7, rm = m & 7;
  d.reg = reg;
  // rbp changed, or control passed on through a register: nothing kept.
  if (reg == kRbp && WritesReg(twoByte, op)) return d;
  if (!twoByte && op == 0xFF && reg >= 2 && reg <= 5) return d;
  if (mod == 3) {
    const bool sse = twoByte && !(op >= 0x40 && op <= 0x4F) && !In(op, {0xAF, 0xB6, 0xB7, 0xBE, 0xBF, 0x7E, 0xC5});
    const bool readsRm = ReadsOnly(twoByte, prefix, op, reg) || (!twoByte && In(op, {0x84, 0x85}));
    if (rm == kRbp && !sse && !readsRm) return d;
    if (!twoByte && (op == 0xF6 || op == 0xF7) && reg >= 6) {  // a division may fault
      d.effect = Effect::kBarrier;
      return d;
    }
    d.effect = Effect::kNone;
    return d;
  }
  const int operandEnd = opAt + 2;
  if (rm == 4) {
    if (operandEnd >= length) return d;
    const BYTE sib = p[operandEnd];
    const bool stack = (sib & 7) == 4 && ((sib >> 3) & 7) == 4;  // [rsp+disp]
    if (stack) {
      d.effect = Effect::kNone;
      return d;
    }
  } else if (rm == kRbp && mod != 0) {
    const int dispSize = mod == 1 ? 1 : 4;
    if (operandEnd + dispSize > length) return d;
    d.slot = mod == 1 ? static_cast<signed char>(p[operandEnd]) : ReadCodeInt(p + operandEnd);
    const bool aligned = d.slot % kSlotSize == 0;
    if (twoByte && prefix == 0 && aligned && (op == 0x29 || op == 0x11) && length == operandEnd + dispSize) {
      d.effect = Effect::kStore;
      d.onlyWrites = true;
      return d;
    }
    if (twoByte && prefix == 0 && aligned && WholeRead(op, d.imm) && length == operandEnd + dispSize + d.imm) {
      d.effect = Effect::kRead;
      d.onlyReads = true;
      return d;
    }
    d.effect = Effect::kOther;
    d.size = AccessSize(twoByte, rex, op, reg);
    d.onlyWrites = OnlyWrites(twoByte, prefix, op, reg);
    d.onlyReads = ReadsOnly(twoByte, prefix, op, reg);
    return d;
  }
  // Memory it does not name: a read sees the block as the per-sample code would; a write may meet
  // any slot.
  d.effect = ReadsOnly(twoByte, prefix, op, reg) ? Effect::kBarrier : Effect::kStop;
  d.unnamed = true;
  return d;
}

// Whether an instruction accesses [rbp+slot], and the bytes from its slot it may touch.
bool IsAccess(const Decoded& d) {
  return d.effect == Effect::kStore || d.effect == Effect::kRead || d.effect == Effect::kOther;
}
int TouchedSize(const Decoded& d) { return d.effect == Effect::kOther ? d.size : kSlotSize; }

// The registers among xmm0..xmm7 that an instruction names (a mask): the ModRM fields of every
// 0F form but the integer ones and the no-operations, counted as xmm registers even where one
// is a general register.
int XmmNamed(const BYTE* p, int length) {
  int i = 0;
  BYTE rex = 0;
  for (; i < length; ++i) {
    if (wb::kLinkedX64 && wb::IsRexByte(p[i]))
      rex = p[i];
    else if (!In(p[i], {0x66, 0xF2, 0xF3, 0x26, 0x2E, 0x36, 0x3E}))
      break;
  }
  if (i + 2 >= length || p[i] != 0x0F) return 0;
  const BYTE op = p[i + 1];
  if (op == 0x1F || (op >= 0x40 && op <= 0x4F) || (op >= 0x80 && op <= 0x9F) || In(op, {0xAF, 0xB6, 0xB7, 0xBE, 0xBF}))
    return 0;
  const BYTE m = p[i + 2];
  int named = (rex & 4) ? 0 : 1 << ((m >> 3) & 7);
  if ((m >> 6) == 3 && !(rex & 1)) named |= 1 << (m & 7);
  return named;
}

struct SlotUse {
  int firstStore = -1;  // instruction number
  int reads = 0;
  int readsBefore = 0;  // before the first store: the value came from the sample before
};

// Where an instruction passes control: on to the next, and to a branch's target (an instruction
// number once the stretch is walked).
struct Way {
  int target = -1;
  bool fallsThrough = true;
};

// Whether every way through decoded[0, count) stores `slot` before it reads the slot and before
// it reaches the end: the value never comes from the sample before, and every sample leaves one.
bool StoredOnEveryWay(const std::vector<Decoded>& decoded, const std::vector<Way>& ways, int slot) {
  const size_t count = decoded.size();
  std::vector<char> open(count + 1, 0);  // reached on a way that has not stored the slot
  open[0] = 1;
  for (size_t n = 0; n < count; ++n) {
    if (!open[n]) continue;
    const Decoded& d = decoded[n];
    const bool mine = (d.effect == Effect::kStore || d.effect == Effect::kRead) && d.slot == slot;
    if (mine && d.effect == Effect::kRead) return false;
    if (mine) continue;
    if (ways[n].fallsThrough) open[n + 1] = 1;
    if (ways[n].target >= 0) open[static_cast<size_t>(ways[n].target)] = 1;
  }
  return !open[count];
}

}  // namespace

namespace wb {

KeptSlots KeepSlotsInRegisters(std::vector<BYTE>& code, int stretchStart, int stretchSize,
                               const std::vector<std::pair<int, int>>& tableReads, const std::vector<int>& readAfter) {
  if (stretchStart < 0 || stretchSize <= 0 || stretchStart + stretchSize > static_cast<int>(code.size())) return {};
  BYTE* stretch = code.data() + stretchStart;

  std::vector<int> starts;
  std::vector<Decoded> decoded;
  std::vector<char> boundary(static_cast<size_t>(stretchSize) + 1, 0);
  std::vector<int> targets;
  std::vector<int> namedBy;  // by instruction: the registers below 8 it names
  std::vector<Way> ways;     // by instruction: where it passes control
  int named = 0;  // the registers below 8 that the stretch names
  const bool read = WalkLinkedCode(stretch, stretchSize, [&](int at, int length) {
    const BYTE* p = stretch + at;
    namedBy.push_back(XmmNamed(p, length));
    named |= namedBy.back();
    const Decoded d = Decode(p, length, at, stretchSize);
    if (d.effect == Effect::kStop) return false;
    int target;
    Way way;
    const RelativeTransfer transfer = RelativeTransferOf(p, at, length, target);
    if (transfer != RelativeTransfer::kNone) {
      targets.push_back(target);
      way.target = target;
      way.fallsThrough = transfer != RelativeTransfer::kJump;
    }
    ways.push_back(way);
    starts.push_back(at);
    decoded.push_back(d);
    boundary[static_cast<size_t>(at)] = 1;
    return true;
  });
  if (!read) return {};
  boundary[static_cast<size_t>(stretchSize)] = 1;
  for (int target : targets)
    if (!boundary[static_cast<size_t>(target)]) return {};
  // Branch targets as instruction numbers (the stretch's end is one past the last).
  for (Way& way : ways)
    if (way.target >= 0)
      way.target = static_cast<int>(std::lower_bound(starts.begin(), starts.end(), way.target) - starts.begin());

  // What each slot sees; the last instruction that needs the block as it is.
  std::map<int, SlotUse> uses;
  std::vector<std::pair<int, int>> others;  // start, size
  int lastBarrier = -1;
  bool unnamedReads = false;
  // The first instruction of each table read: its SSE form stores back what was stored before.
  std::vector<int> readFirst(tableReads.size(), -1);
  for (size_t n = 0; n < decoded.size(); ++n) {
    const Decoded& d = decoded[n];
    bool inRead = false;
    for (size_t r = 0; r < tableReads.size(); ++r)
      if (starts[n] >= tableReads[r].first && starts[n] < tableReads[r].first + tableReads[r].second) {
        inRead = true;
        if (readFirst[r] < 0) readFirst[r] = static_cast<int>(n);
      }
    switch (d.effect) {
      case Effect::kStore: {
        SlotUse& use = uses[d.slot];
        if (use.firstStore < 0) use.firstStore = static_cast<int>(n);
        break;
      }
      case Effect::kRead: {
        SlotUse& use = uses[d.slot];
        ++use.reads;
        if (use.firstStore < 0) ++use.readsBefore;
        break;
      }
      case Effect::kOther:
        others.push_back({d.slot, d.size});
        break;
      case Effect::kBarrier:
        if (!inRead) lastBarrier = static_cast<int>(n);
        unnamedReads = unnamedReads || (d.unnamed && !inRead);
        break;
      case Effect::kNone:
      case Effect::kStop:
        break;
    }
  }
  struct Candidate {
    int slot;
    SlotUse use;
  };
  std::vector<Candidate> candidates;
  for (auto [slot, use] : uses) {
    // A slot read from its register after the stretch counts that read as one of its own.
    if (std::find(readAfter.begin(), readAfter.end(), slot) != readAfter.end()) ++use.reads;
    if (use.firstStore < 0 || use.reads == 0 || use.firstStore <= lastBarrier) continue;
    const bool touched = std::any_of(others.begin(), others.end(), [slot = slot](const std::pair<int, int>& other) {
      return other.first < slot + kSlotSize && slot < other.first + other.second;
    });
    if (!touched) candidates.push_back({slot, use});
  }
  // The values carried from one sample to the next first, then the most read.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.use.readsBefore != b.use.readsBefore) return a.use.readsBefore > b.use.readsBefore;
    return a.use.reads > b.use.reads;
  });
  KeptSlots result;
  result.unnamedReads = unnamedReads;
  // A slot whose life lies within each sample needs its register only from its first store on
  // (x64): one below 8 that the stretch names before that store, but none from it to the end
  // (with table reads, none that their SSE forms borrow). Those registers go first, so that the
  // ones held for the whole run go to the slots that need them.
  int taken = 0;  // the registers below 8 held from a first store on
  if constexpr (kLinkedX64) {
    for (auto c = candidates.begin(); c != candidates.end();) {
      int from = named;
      for (size_t n = static_cast<size_t>(c->use.firstStore); n < namedBy.size(); ++n) from &= ~namedBy[n];
      for (int r = 0; r < 8; ++r)
        if (BorrowedByTableReads(r, !tableReads.empty())) from &= ~(1 << r);
      from &= ~taken;
      if (!from || !StoredOnEveryWay(decoded, ways, c->slot)) {
        ++c;
        continue;
      }
      bool faultsBefore = false;  // a way to the first store may fault: a barrier, or a table read
      for (int n = 0; n < c->use.firstStore && !faultsBefore; ++n)
        faultsBefore = decoded[static_cast<size_t>(n)].effect == Effect::kBarrier ||
                       std::any_of(tableReads.begin(), tableReads.end(), [&](const std::pair<int, int>& r) {
                         return starts[static_cast<size_t>(n)] >= r.first && starts[static_cast<size_t>(n)] < r.first + r.second;
                       });
      // One that only the code after the stretch reads, stored by the stretch's last instruction,
      // which every way reaches: the register it is stored from holds it there.
      const Decoded& last = decoded.back();
      const bool storedLast = faultsBefore && uses[c->slot].reads == 0 && last.effect == Effect::kStore &&
                              last.slot == c->slot &&
                              std::none_of(ways.begin(), ways.end(), [&](const Way& w) {
                                return w.target == static_cast<int>(decoded.size());
                              });
      if (storedLast) {
        result.storedLast.push_back({last.reg, c->slot});
      } else {
        int reg = 0;
        while (!(from & (1 << reg))) ++reg;
        taken |= 1 << reg;
        result.slots.push_back({reg, c->slot, true, faultsBefore});
      }
      c = candidates.erase(c);
    }
  }
  // xmm8 and up first (x64), then the registers below 8 that the stretch leaves alone: with table
  // reads, those their SSE forms do not borrow (xmm1 to xmm3) before those they do.
  std::vector<int> registers;
  if constexpr (kLinkedX64)
    for (int r = 8; r < 16; ++r) registers.push_back(r);
  for (int pass = 0; pass < 2; ++pass)
    for (int r = 0; r < 8; ++r)
      if (!(named & (1 << r)) && BorrowedByTableReads(r, !tableReads.empty()) == (pass == 1)) registers.push_back(r);
  if (candidates.size() > registers.size()) candidates.resize(registers.size());
  for (size_t k = 0; k < candidates.size(); ++k) result.slots.push_back({registers[k], candidates[k].slot});
  if (result.slots.empty()) return result;
  std::vector<int> firstStores;  // by kept slot
  for (const KeptSlot& k : result.slots) firstStores.push_back(uses[k.slot].firstStore);
  for (size_t r = 0; r < tableReads.size(); ++r) {
    SlotStores before{tableReads[r].first, {}};
    for (size_t k = 0; k < result.slots.size(); ++k)
      if (readFirst[r] < 0 || firstStores[k] < readFirst[r]) before.stores.push_back(result.slots[k]);
    result.beforeTableReads.push_back(before);
  }

  // Each access of a kept slot becomes its register form, as long as before: filler
  // (LinkedCodeReading.h), a REX prefix for a register from 8 up, the form.
  for (size_t n = 0; n < decoded.size(); ++n) {
    const Decoded& d = decoded[n];
    if (d.effect != Effect::kStore && d.effect != Effect::kRead) continue;
    const auto found = std::find_if(result.slots.begin(), result.slots.end(),
                                    [&d](const KeptSlot& k) { return k.slot == d.slot; });
    if (found == result.slots.end()) continue;
    const int reg = found->reg;
    BYTE* p = stretch + starts[n];
    const int length = (n + 1 < starts.size() ? starts[n + 1] : stretchSize) - starts[n];
    const BYTE op = p[d.opcode + 1];
    const BYTE immediate = p[length - 1];
    const int rex = reg >= 8 ? 1 : 0;
    const int fill = length - 3 - rex - d.imm;
    WriteFiller(p, fill);
    BYTE* q = p + fill;
    if (d.effect == Effect::kStore) {
      // movaps xmm(reg),xmm(d.reg)
      if (rex) *q++ = kRexR;
      q[0] = 0x0F;
      q[1] = 0x28;
      q[2] = static_cast<BYTE>(0xC0 | ((reg & 7) << 3) | d.reg);
    } else {
      // op xmm(d.reg),xmm(reg)
      if (rex) *q++ = kRexB;
      q[0] = 0x0F;
      q[1] = op;
      q[2] = static_cast<BYTE>(0xC0 | (d.reg << 3) | (reg & 7));
      if (d.imm) q[3] = immediate;
    }
  }
  return result;
}

bool LeavesXmm6And7(const BYTE* stretch, int size, int from, int to) {
  std::vector<char> boundary(static_cast<size_t>(size) + 1, 0);
  std::vector<int> targets;
  const bool read = WalkLinkedCode(stretch, size, [&](int at, int length) {
    const BYTE* p = stretch + at;
    if (XmmNamed(p, length) & 0xC0) return false;
    const Decoded d = Decode(p, length, at, size);
    if (d.effect == Effect::kStop || (IsAccess(d) && d.slot < to && from < d.slot + TouchedSize(d))) return false;
    int target;
    if (RelativeTransferOf(p, at, length, target) != RelativeTransfer::kNone) targets.push_back(target);
    boundary[static_cast<size_t>(at)] = 1;
    return true;
  });
  if (!read) return false;
  boundary[static_cast<size_t>(size)] = 1;
  return std::all_of(targets.begin(), targets.end(), [&boundary](int t) { return boundary[static_cast<size_t>(t)] != 0; });
}

bool ReadsNoGeneralRegister(const BYTE* code, int size, bool* compares) {
  if (compares) *compares = false;
  return WalkLinkedCode(code, size, [&](int at, int length) {
    int i = at;
    BYTE rex = 0;
    for (; i < at + length && In(code[i], {kFillerPrefix, 0x66, 0xF2, 0xF3}); ++i) {
    }
    if (kLinkedX64 && i < at + length && code[i] >= 0x40 && code[i] <= 0x47) rex = code[i++];
    if (i + 2 >= at + length || code[i] != 0x0F) return false;
    const BYTE op = code[i + 1], m = code[i + 2];
    // Not the forms with a general register operand (or an implied one), nor the three-byte
    // escapes.
    const bool sse = op == 0x1F || (op >= 0x10 && op <= 0x17) || op == 0x28 || op == 0x29 || op == 0x2E ||
                     op == 0x2F || (op >= 0x51 && op <= 0x76 && op != 0x6E) || In(op, {0x7C, 0x7D, 0x7F, 0xC2, 0xC6}) ||
                     (op >= 0xD1 && op <= 0xFE && op != 0xD7 && op != 0xF7);
    if (!sse) return false;
    // Registers, or [rbp+disp] (mod 1 or 2, r/m 5, no REX.B); the no-operations never access theirs.
    const int mod = m >> 6;
    if (op != 0x1F && mod != 3 && ((m & 7) != kRbp || mod == 0 || (rex & 1))) return false;
    // ucomiss, comiss and their double forms write the flags.
    if (compares && (op == 0x2E || op == 0x2F)) *compares = true;
    return true;
  });
}

namespace {
// The general registers (bits 0..15) that an instruction may read or write, its operands and those
// it names by implication, a byte register's whole register (ah to bh as well as sp to di
// without REX); -1 for a form the pass does not read (or one that passes control out of reach
// of the stretch: a call, a return, an indirect branch). `at` and `size`: its place in a
// stretch, whose relative branches must land in it.
int GeneralRegistersNamed(const BYTE* p, int length, int at, int size) {
  int i = 0;
  BYTE rex = 0;
  for (; i < length; ++i) {
    const BYTE b = p[i];
    if (kLinkedX64 && IsRexByte(b))
      rex = b;
    else if (!In(b, {0x66, 0xF2, 0xF3, 0x26, 0x2E, 0x36, 0x3E}))
      break;
  }
  if (i >= length) return -1;
  if (IsNop(p + i, length - i)) return 0;
  int target = 0;
  switch (i == 0 ? RelativeTransferOf(p, at, length, target) : RelativeTransfer::kNone) {
    case RelativeTransfer::kJump:
    case RelativeTransfer::kBranch:
      return target >= 0 && target <= size && !(p[0] >= 0xE0 && p[0] <= 0xE3) ? 0 : -1;
    case RelativeTransfer::kCall:
      return -1;
    case RelativeTransfer::kNone:
      break;
  }
  const BYTE op = p[i];
  const bool twoByte = op == 0x0F;
  if (twoByte && i + 1 >= length) return -1;
  const BYTE code = twoByte ? p[i + 1] : op;
  // The byte forms, whose registers 4 to 7 are ah to bh without REX.
  const bool bytes = twoByte ? (code >= 0x90 && code <= 0x9F) || code == 0xB6 || code == 0xBE
                             : (op < 0x40 && !(op & 1)) || (op >= 0xB0 && op <= 0xB7) ||
                                   In(op, {0x80, 0x84, 0x86, 0x88, 0x8A, 0xC0, 0xC6, 0xD0, 0xD2, 0xF6, 0xFE});
  // A register operand of a ModRM field or the opcode, `extension` its REX bit.
  auto reg = [&](int r, BYTE extension) {
    return (1 << (r | ((rex & extension) ? 8 : 0))) | (bytes && !rex && r >= 4 ? 1 << (r - 4) : 0);
  };
  if (!kLinkedX64 && IsRexByte(op)) return -1;  // inc or dec of a register: not read
  if ((op >= 0x50 && op <= 0x5F) || (op >= 0xB0 && op <= 0xBF)) return reg(op & 7, 1);  // push, pop, mov r,imm
  if (In(op, {0x9C, 0x9D, 0xF5, 0xF8, 0xF9, 0xFC, 0xFD})) return 0;  // the flags
  if ((op < 0x40 && ((op & 7) == 4 || (op & 7) == 5)) || op == 0xA8 || op == 0xA9) return 1;  // al/eax, imm
  int named = 0;
  bool regIsGeneral = true, rmIsGeneral = true;
  if (twoByte) {
    // The SSE forms with only xmm (or MMX) operands beside memory; the integer forms with a
    // general register in reg and r/m (cmov, imul, movzx, movsx, setcc in r/m).
    const bool sse = (code >= 0x10 && code <= 0x17) || code == 0x28 || code == 0x29 || code == 0x2E || code == 0x2F ||
                     (code >= 0x51 && code <= 0x76 && code != 0x6E) || In(code, {0x7C, 0x7D, 0x7F, 0xC2, 0xC6}) ||
                     (code >= 0xD1 && code <= 0xFE && code != 0xD7 && code != 0xF7);
    const bool integer = (code >= 0x40 && code <= 0x4F) || In(code, {0xAF, 0xB6, 0xB7, 0xBE, 0xBF});
    if (sse)
      regIsGeneral = rmIsGeneral = false;
    else if (code >= 0x90 && code <= 0x9F)
      regIsGeneral = false;
    else if (!integer)
      return -1;
  } else {
    if (!OneByteModrm(code)) return -1;
    if (code >= 0xD8 && code <= 0xDF) {
      regIsGeneral = rmIsGeneral = false;  // x87: reg extends the opcode, r/m a stack register
    } else if (In(code, {0x80, 0x81, 0x83, 0x8F, 0xC0, 0xC1, 0xC6, 0xC7, 0xD0, 0xD1, 0xD2, 0xD3, 0xF6, 0xF7, 0xFE, 0xFF})) {
      regIsGeneral = false;
      const int extension = i + 1 < length ? (p[i + 1] >> 3) & 7 : 0;
      if ((code == 0xF6 || code == 0xF7) && extension >= 4) named |= 0b101;  // mul, div: rax and rdx
      if (code >= 0xD2 && code <= 0xD3) named |= 0b10;                        // shifts by cl
      if (code == 0xFF && extension >= 2 && extension <= 5) return -1;        // calls and jumps
    }
  }
  const int m = i + (twoByte ? 2 : 1);
  if (m >= length) return -1;
  const BYTE modrm = p[m];
  const int mod = modrm >> 6, rm = modrm & 7;
  if (regIsGeneral) named |= reg((modrm >> 3) & 7, 4);
  if (mod == 3) return rmIsGeneral ? named | reg(rm, 1) : named;
  if (rm == 4) {  // SIB: base (none for 5 under mod 0), index (none for 4)
    if (m + 1 >= length) return -1;
    const BYTE sib = p[m + 1];
    const int base = (sib & 7) | ((rex & 1) ? 8 : 0), index = ((sib >> 3) & 7) | ((rex & 2) ? 8 : 0);
    if ((sib & 7) != 5 || mod != 0) named |= 1 << base;
    if (index != 4) named |= 1 << index;
    return named;
  }
  if (rm == 5 && mod == 0) return named;  // disp32 (x64: rip-relative)
  return named | 1 << (rm | ((rex & 1) ? 8 : 0));
}
}  // namespace

bool LeavesRdxAlone(const BYTE* code, int size) {
  constexpr int kRdx = 1 << 2;
  return WalkLinkedCode(code, size, [&](int at, int length) {
    const int named = GeneralRegistersNamed(code + at, length, at, size);
    return named >= 0 && !(named & kRdx);
  });
}

int LeadingSlotCopies(const BYTE* code, int size) {
  std::vector<int> starts;
  std::vector<Decoded> decoded;
  const bool read = WalkLinkedCode(code, size, [&](int at, int length) {
    const Decoded d = Decode(code + at, length, at, size);
    starts.push_back(at);
    decoded.push_back(d);
    return d.effect != Effect::kStop;
  });
  if (!read) return 0;
  starts.push_back(size);
  auto overlaps = [](int a, int aSize, int b, int bSize) { return a < b + bSize && b < a + aSize; };
  // Whether instruction n writes (or may write) the 16 bytes at slot.
  auto writes = [&](size_t n, int slot) {
    const Decoded& d = decoded[n];
    return (d.effect == Effect::kStore && overlaps(d.slot, kSlotSize, slot, kSlotSize)) ||
           (d.effect == Effect::kOther && overlaps(d.slot, d.size, slot, kSlotSize));
  };
  int registers = 0;  // those the copies taken so far load
  int bytes = 0;      // the copies taken so far
  for (size_t n = 0; n + 1 < decoded.size(); n += 2) {
    const Decoded &load = decoded[n], &store = decoded[n + 1];
    const bool copy = load.effect == Effect::kRead && load.imm == 0 && code[starts[n] + load.opcode + 1] == 0x28 &&
                      store.effect == Effect::kStore && store.reg == load.reg &&
                      !overlaps(load.slot, kSlotSize, store.slot, kSlotSize);
    if (!copy) break;
    bool alone = true;  // nothing else writes either slot
    for (size_t m = 0; m < decoded.size() && alone; ++m)
      alone = m == n + 1 || (!writes(m, load.slot) && !writes(m, store.slot));
    if (!alone) break;
    const int withThis = registers | 1 << load.reg;
    const int end = starts[n + 2];
    // The registers the copies load must be dead where the loop's samples start.
    if (DeadXmmRegisters(code, size, end, withThis) != withThis) break;
    registers = withThis;
    bytes = end;
  }
  return bytes;
}

namespace {
// Code decoded instruction by instruction: where each starts (then the code's end), what it means
// to the passes, its relative branches (from, to) and its table reads ([at, at + size)); `read`
// false when an instruction cannot be read, or is one the passes do not model (kStop).
struct DecodedCode {
  std::vector<int> starts;
  std::vector<Decoded> decoded;
  std::vector<std::pair<int, int>> branches;
  std::vector<std::pair<int, int>> tableReads;
  bool read = false;
  // The table read that holds the byte at `at`, or null.
  const std::pair<int, int>* TableReadHolding(int at) const {
    const auto r = std::find_if(tableReads.begin(), tableReads.end(),
                                [at](const std::pair<int, int>& t) { return at >= t.first && at < t.first + t.second; });
    return r == tableReads.end() ? nullptr : &*r;
  }
};
DecodedCode DecodeCode(const BYTE* code, int size) {
  DecodedCode out;
  out.read = WalkLinkedCode(code, size, [&](int at, int length) {
    const Decoded d = Decode(code + at, length, at, size);
    int target;
    if (RelativeTransferOf(code + at, at, length, target) != RelativeTransfer::kNone) out.branches.push_back({at, target});
    out.starts.push_back(at);
    out.decoded.push_back(d);
    return d.effect != Effect::kStop;
  });
  out.starts.push_back(size);
  if (out.read) out.tableReads = FindTableReadSpans(code, size);
  return out;
}
}  // namespace

std::vector<InnerSlotCopy> InnerSlotCopies(const BYTE* code, int size, int start) {
  const DecodedCode stages = DecodeCode(code, size);
  if (!stages.read) return {};
  const std::vector<int>& starts = stages.starts;
  const std::vector<Decoded>& decoded = stages.decoded;
  const std::vector<std::pair<int, int>>& branches = stages.branches;
  auto inTableRead = [&stages](int at) { return stages.TableReadHolding(at) != nullptr; };
  auto overlaps = [](int a, int aSize, int b, int bSize) { return a < b + bSize && b < a + aSize; };
  // Whether instruction n may access (with `writes`, write) the 16 bytes at slot.
  auto touches = [&](size_t n, int slot, bool writes) {
    const Decoded& d = decoded[n];
    if (d.effect == Effect::kOther) return overlaps(d.slot, d.size, slot, kSlotSize);
    return (d.effect == Effect::kStore || (!writes && d.effect == Effect::kRead)) &&
           overlaps(d.slot, kSlotSize, slot, kSlotSize);
  };
  std::vector<InnerSlotCopy> copies;
  std::vector<size_t> firsts;  // each copy's load, by instruction number
  for (size_t n = 0; n + 2 < starts.size() && copies.size() < kMaxInnerSlotCopies; ++n) {
    if (starts[n] < start) continue;
    const Decoded &load = decoded[n], &store = decoded[n + 1];
    const bool copy = load.effect == Effect::kRead && load.imm == 0 && code[starts[n] + load.opcode + 1] == 0x28 &&
                      store.effect == Effect::kStore && store.reg == load.reg &&
                      !overlaps(load.slot, kSlotSize, store.slot, kSlotSize);
    if (!copy) continue;
    const int at = starts[n], end = starts[n + 2];
    bool sound = std::none_of(branches.begin(), branches.end(),
                              [at](const std::pair<int, int>& b) { return b.first < at && b.second > at; });
    for (size_t m = 0; m < decoded.size() && sound; ++m) {
      if (m == n + 1) continue;
      sound = !touches(m, load.slot, true) && !touches(m, store.slot, m > n);
      if (m < n && decoded[m].effect == Effect::kBarrier && decoded[m].unnamed && !inTableRead(starts[m])) sound = false;
    }
    if (!sound) continue;
    copies.push_back({at, end - at, load.reg, load.slot, store.slot});
    firsts.push_back(n);
    ++n;
  }
  // The registers, checked on the code without the copies, until every one left holds.
  for (bool changed = true; changed && !copies.empty();) {
    changed = false;
    std::vector<BYTE> without(code, code + size);
    for (const InnerSlotCopy& c : copies) WriteNops(without.data() + c.at, c.size);
    int named = 0;
    WalkLinkedCode(without.data(), size, [&](int at, int length) {
      named |= XmmNamed(without.data() + at, length);
      return true;
    });
    for (size_t k = 0; k < copies.size(); ++k) {
      const InnerSlotCopy& c = copies[k];
      const int reg = 1 << c.reg;
      if ((named & reg) && DeadXmmRegisters(without.data(), size, c.at + c.size, reg) == reg &&
          DeadXmmRegisters(without.data(), size, start, reg) == reg)
        continue;
      copies.erase(copies.begin() + static_cast<long>(k));
      changed = true;
      break;
    }
  }
  return copies;
}

void SkipInnerSlotCopies(std::vector<BYTE>& code, const std::vector<InnerSlotCopy>& copies, int shift) {
  for (size_t k = 0; k < copies.size();) {
    const int at = copies[k].at - shift;
    int end = at + copies[k].size;
    for (++k; k < copies.size() && copies[k].at - shift == end; ++k) end += copies[k].size;
    BYTE* p = code.data() + at;
    const int skipped = end - at - 2;
    if (skipped < 3 || skipped > 127) {  // no shorter than the no-operations themselves
      WriteNops(p, end - at);
      continue;
    }
    p[0] = 0xEB;  // jmp past them
    p[1] = static_cast<BYTE>(skipped);
    WriteNops(p + 2, skipped);
  }
}

namespace {

// The bytes [from, to) of the block, as a sorted list of disjoint ranges.
class ByteRanges {
 public:
  void Add(int from, int to) {
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : m_ranges) {
      if (r.second < from || r.first > to) {
        merged.push_back(r);
      } else {
        from = std::min(from, r.first);
        to = std::max(to, r.second);
      }
    }
    merged.push_back({from, to});
    std::sort(merged.begin(), merged.end());
    m_ranges = std::move(merged);
  }
  bool Overlaps(int from, int to) const {
    return std::any_of(m_ranges.begin(), m_ranges.end(), [&](const auto& r) { return r.first < to && from < r.second; });
  }
  // Whether any of these bytes is among those of another list.
  bool OverlapsAny(std::initializer_list<const ByteRanges*> others) const {
    for (const ByteRanges* other : others)
      for (const auto& r : m_ranges)
        if (other->Overlaps(r.first, r.second)) return true;
    return false;
  }
  bool Covers(int from, int to) const {
    return std::any_of(m_ranges.begin(), m_ranges.end(), [&](const auto& r) { return r.first <= from && to <= r.second; });
  }

 private:
  std::vector<std::pair<int, int>> m_ranges;
};

// Whether what a steady block leaves in eax and in the flags is written again before anything
// reads it on from code[from] to the sample's end, every instruction one whose use of them is
// known (SSE forms on xmm registers and [rbp+disp], the hops' tests, branches, the kinds' table
// reads, which load eax first and leave the flags alone). The loop's own code after the stages
// writes the flags before it reads them (inc r15d), and eax before it reads it.
bool EaxAndFlagsWrittenAgain(const BYTE* code, int size, int from, const std::vector<std::pair<int, int>>& tableReads,
                             bool eaxLeft) {
  // A sample called alone finds whatever its caller left in them.
  bool eax = !eaxLeft, flags = false;
  for (int at = from; at < size && !(eax && flags);) {
    const auto read = std::find_if(tableReads.begin(), tableReads.end(),
                                   [at](const std::pair<int, int>& r) { return r.first == at; });
    if (read != tableReads.end()) {
      eax = true;
      at += read->second;
      continue;
    }
    const int length = LinkedInstructionLength(code, size, at);
    if (length == 0) return false;
    const BYTE* p = code + at;
    int target = 0;
    bool compares = false;
    if (length == 6 && p[0] == 0xF7 && p[1] == 0xC1) {  // test ecx,imm32
      flags = true;
    } else if (RelativeTransferOf(p, at, length, target) != RelativeTransfer::kNone) {
      if (!flags) return false;  // a branch reads the flags (and a call anything)
    } else if (length == 6 && p[0] == 0x8B && p[1] == 0x85) {  // mov eax,[rbp+disp32]
      eax = true;
    } else if (ReadsNoGeneralRegister(p, length, &compares)) {
      flags = flags || compares;
    } else {
      return false;
    }
    at += length;
  }
  return true;
}

// The bytes of the block that the loop's instructions (code[start, size) of `stages`) write, but
// those in [from, to) and the copies made before the loop (`inner`).
ByteRanges WrittenInLoop(const DecodedCode& stages, int start, const std::vector<InnerSlotCopy>& inner, int from = 0,
                         int to = 0) {
  ByteRanges written;
  for (size_t m = 0; m < stages.decoded.size(); ++m) {
    const int at = stages.starts[m];
    const Decoded& d = stages.decoded[m];
    if (at < start || (at >= from && at < to) || !IsAccess(d) || d.onlyReads ||
        std::any_of(inner.begin(), inner.end(), [at](const InnerSlotCopy& c) { return at >= c.at && at < c.at + c.size; }))
      continue;
    written.Add(d.slot, d.slot + TouchedSize(d));
  }
  return written;
}

}  // namespace

std::vector<SteadyBlock> SteadyBlocks(const BYTE* code, int size, int start, const std::vector<InnerSlotCopy>& inner) {
  if constexpr (!kLinkedX64) return {};
  const DecodedCode stages = DecodeCode(code, size);
  if (!stages.read) return {};
  const std::vector<int>& starts = stages.starts;
  const std::vector<Decoded>& decoded = stages.decoded;
  const std::vector<std::pair<int, int>>& branches = stages.branches;
  std::vector<SteadyBlock> blocks;
  // The loop's part of the code, then xorps of every register below 8 with itself: what a sample
  // leaves in them is no one's to read but the loop's between samples (a sample called alone finds
  // whatever its caller left).
  std::vector<BYTE> sample(code + start, code + size);
  for (int r = 0; r < 8; ++r) Emit(sample, {0x0F, 0x57, static_cast<BYTE>(0xC0 | (r << 3) | r)});
  for (size_t n = 0; n + 1 < starts.size() && blocks.size() < kMaxSteadyBlocks; ++n) {
    const int at = starts[n];
    const BYTE* p = code + at;
    if (at < start || starts[n + 1] != at + 6 || at + kSteadyTestSize > size || p[0] != 0xF7 || p[1] != 0xC1 ||
        p[6] != 0x0F || p[7] != 0x85)
      continue;
    const int begin = at + kSteadyTestSize;
    const int end = begin + ReadCodeInt(p + 8);
    if (end <= begin || end > size) continue;
    // No branch from elsewhere lands past the test, in the block or at its end's... start.
    if (std::any_of(branches.begin(), branches.end(), [&](const std::pair<int, int>& b) {
          return b.first != at + 6 && b.second > at && b.second < end;
        }))
      continue;
    // The block's instructions: SSE forms on xmm registers and [rbp+disp], and table reads.
    if (!TableReadsHoldStill(code, size, begin, end)) continue;
    bool plain = true, tables = false;
    std::vector<size_t> inside;
    for (size_t m = n + 2; m < starts.size() && starts[m] < end && plain; ++m) {
      inside.push_back(m);
      const int length = starts[m + 1] - starts[m];
      if (stages.TableReadHolding(starts[m])) {
        tables = true;
        continue;
      }
      plain = ReadsNoGeneralRegister(code + starts[m], length);
    }
    if (!plain || inside.empty() || starts[inside.back()] >= end ||
        starts[inside.back() + 1] != end)
      continue;
    // What it writes, and what it reads that it has not written before.
    ByteRanges writes, inputs;
    bool known = true;
    for (size_t m : inside) {
      const Decoded& d = decoded[m];
      if (!IsAccess(d)) {
        known = d.effect == Effect::kNone || (d.effect == Effect::kBarrier && stages.TableReadHolding(starts[m]));
        if (!known) break;
        continue;
      }
      if (!d.onlyWrites) inputs.Add(d.slot, d.slot + TouchedSize(d));
      if (!d.onlyReads) writes.Add(d.slot, d.slot + TouchedSize(d));
    }
    if (!known) continue;
    // A read of what the block writes must find it written already in this run of the block.
    ByteRanges written;
    bool settled = true;
    for (size_t m : inside) {
      const Decoded& d = decoded[m];
      if (!IsAccess(d)) continue;
      const int from = d.slot, to = d.slot + TouchedSize(d);
      if (!d.onlyWrites && writes.Overlaps(from, to) && !written.Covers(from, to)) settled = false;
      if (!d.onlyReads) written.Add(from, to);
    }
    // Nothing else in the loop writes what it reads or writes (the copies made before it aside).
    if (settled && WrittenInLoop(stages, start, inner, at, end).OverlapsAny({&writes, &inputs})) settled = false;
    if (!settled || !EaxAndFlagsWrittenAgain(code, size, end, stages.tableReads, tables)) continue;
    // The registers below 8 it names (its table reads, x87 forms here, name none) are overwritten
    // before they are read on every way on from its end to the sample's end.
    int named = 0;
    for (size_t m : inside)
      if (!stages.TableReadHolding(starts[m]))
        named |= XmmNamed(code + starts[m], starts[m + 1] - starts[m]);
    if (DeadXmmRegisters(sample.data(), static_cast<int>(sample.size()), end - start, named) != named) continue;
    const int liveAtEnd = named & ~DeadXmmRegisters(code + start, size - start, end - start, named);
    SteadyBlock block{at, end, liveAtEnd, {}};
    for (size_t m : inside)
      if (IsAccess(decoded[m]) && !decoded[m].onlyReads)
        block.writes.push_back({decoded[m].slot, decoded[m].slot + TouchedSize(decoded[m])});
    blocks.push_back(std::move(block));
    n = inside.back();
  }
  return blocks;
}

std::vector<SteadyValue> SteadyValues(const BYTE* code, int size, int start, const std::vector<InnerSlotCopy>& inner) {
  if constexpr (!kLinkedX64) return {};
  const DecodedCode stages = DecodeCode(code, size);
  if (!stages.read) return {};
  const std::vector<int>& starts = stages.starts;
  const std::vector<Decoded>& decoded = stages.decoded;
  const ByteRanges written = WrittenInLoop(stages, start, inner);
  // An SSE form on xmm(reg) alone (an immediate shift's ModRM reg field is part of its opcode) and
  // at most a slot that nothing in the loop writes, read.
  auto onReg = [&](size_t m, int reg) {
    const BYTE* p = code + starts[m];
    const int length = starts[m + 1] - starts[m];
    bool compares = false;
    if (!ReadsNoGeneralRegister(p, length, &compares) || compares || IsNop(p, length)) return false;
    const Decoded& d = decoded[m];
    if (IsAccess(d) && (!d.onlyReads || written.Overlaps(d.slot, d.slot + TouchedSize(d)))) return false;
    int named = XmmNamed(p, length);
    int i = 0;
    while (i < length && In(p[i], {0x66, 0xF2, 0xF3})) ++i;
    if (i + 2 < length && p[i] == 0x0F && p[i + 1] >= 0x71 && p[i + 1] <= 0x73) named = 1 << (p[i + 2] & 7);
    return named == 1 << reg;
  };
  std::vector<SteadyValue> values;
  for (size_t n = 0; n + 1 < starts.size() && values.size() < kMaxSteadyValues; ++n) {
    const Decoded& first = decoded[n];
    // The first, a whole load of the register from such a slot.
    if (starts[n] < start || first.effect != Effect::kRead || first.imm != 0 ||
        !In(code[starts[n] + first.opcode + 1], {0x10, 0x28}) || !onReg(n, first.reg))
      continue;
    size_t last = n;
    while (last + 2 < starts.size() && onReg(last + 1, first.reg) &&
           std::none_of(stages.branches.begin(), stages.branches.end(),
                        [&](const std::pair<int, int>& b) { return b.second == starts[last + 1]; }))
      ++last;
    const int bytes = starts[last + 1] - starts[n];
    if (last - n + 1 < 3 || bytes < kSteadyLoadSize || bytes - kSteadyLoadSize - 2 > 127) continue;
    values.push_back({starts[n], bytes, first.reg});
    n = last;
  }
  return values;
}

namespace {
// movaps with xmm(reg) and [rbp+slot] (0F 28 load, 0F 29 store).
void EmitSlotMove(std::vector<BYTE>& code, BYTE op, const KeptSlot& kept) {
  if (kept.reg >= 8) code.push_back(kRexR);
  Emit(code, {0x0F, op, static_cast<BYTE>(0x85 | ((kept.reg & 7) << 3))});
  EmitInt(code, kept.slot);
}
}  // namespace

void EmitSlotLoad(std::vector<BYTE>& code, const KeptSlot& kept) { EmitSlotMove(code, 0x28, kept); }
void EmitSlotStore(std::vector<BYTE>& code, const KeptSlot& kept) { EmitSlotMove(code, 0x29, kept); }

}  // namespace wb
