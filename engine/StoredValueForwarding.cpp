// Stored values forwarded to the reads that follow them, in place.
#include "engine/StoredValueForwarding.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "compiler/asm/Disassembler.h"
#include "engine/LinkedCodeReading.h"

namespace {

constexpr int kStoredValueForwardingSlotSize = 16;
constexpr int kStoredValueForwardingRbp = 5;

bool Overlap(int a, int b) { return a < b + kStoredValueForwardingSlotSize && b < a + kStoredValueForwardingSlotSize; }

// What a register holds: the slot [rbp+slot] as last stored or read, whole.
struct Held {
  bool known = false;
  int slot = 0;
  bool aligned = false;  // the slot's address has been used by an aligning access
};
using Registers = std::array<Held, 8>;

// How an instruction of the modelled SSE forms (one optional 66/F3/F2 prefix, 0F, opcode, modrm,
// no REX) treats its operands.
enum class Form {
  kNone,       // not modelled
  kRead,       // modrm.reg written from a whole 16-byte r/m: may be forwarded
  kReadOther,  // modrm.reg written, r/m read (part of it, or a form not forwarded)
  kStore,      // r/m written from modrm.reg, all 16 bytes
  kStorePart,  // r/m written from modrm.reg, part of it
  kShiftImm,   // a shift by an immediate of the register r/m
};
struct SseForm {
  Form form = Form::kNone;
  bool copies = false;      // a move: the destination holds what the source held
  bool needsAlign = false;  // a memory operand must be 16-byte aligned
  int imm = 0;              // trailing immediate bytes
};

SseForm FormOf(BYTE prefix, BYTE op) {
  auto is = [op](std::initializer_list<BYTE> ops) {
    for (BYTE o : ops)
      if (o == op) return true;
    return false;
  };
  switch (prefix) {
    case 0:
      if (op == 0x28) return {Form::kRead, true, true, 0};
      if (op == 0x10) return {Form::kRead, true, false, 0};
      if (op == 0xC2 || op == 0xC6) return {Form::kRead, false, true, 1};
      if (is({0x14, 0x15, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5C, 0x5D, 0x5E, 0x5F}))
        return {Form::kRead, false, true, 0};
      if (is({0x5A, 0x5B})) return {Form::kReadOther, false, false, 0};
      if (op == 0x29) return {Form::kStore, true, true, 0};
      if (op == 0x11) return {Form::kStore, true, false, 0};
      if (is({0x13, 0x17})) return {Form::kStorePart, false, false, 0};
      return {};
    case 0x66:
      if (op == 0x6F) return {Form::kRead, true, true, 0};  // a copy, never forwarded (prefixed)
      if (op == 0x70) return {Form::kReadOther, false, false, 1};
      if (op >= 0x71 && op <= 0x73) return {Form::kShiftImm, false, false, 1};
      if (is({0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x62, 0x66, 0x6E, 0x76, 0xD4, 0xDB,
              0xDF, 0xEB, 0xEF, 0xF4, 0xFA, 0xFB, 0xFE}))
        return {Form::kReadOther, false, false, 0};
      if (op == 0x7F) return {Form::kStore, true, true, 0};
      if (op == 0xD6) return {Form::kStorePart, false, false, 0};
      return {};
    case 0xF3:
      if (op == 0x6F) return {Form::kRead, true, false, 0};  // the same
      if (is({0x10, 0x2A, 0x51, 0x52, 0x53, 0x58, 0x59, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x7E}))
        return {Form::kReadOther, false, false, 0};
      if (op == 0x7F) return {Form::kStore, true, false, 0};
      if (op == 0x11) return {Form::kStorePart, false, false, 0};
      return {};
    case 0xF2:
      if (is({0x10, 0x2A, 0x51, 0x58, 0x59, 0x5C, 0x5D, 0x5E, 0x5F})) return {Form::kReadOther, false, false, 0};
      if (op == 0x11) return {Form::kStorePart, false, false, 0};
      return {};
    default:
      return {};
  }
}

// An indirect jump (FF /4, FF /5, with or without a REX prefix): it may land anywhere.
bool IndirectJump(const BYTE* p, int length) {
  int i = (p[0] >= 0x40 && p[0] <= 0x4F) ? 1 : 0;
  if (length < i + 2 || p[i] != 0xFF) return false;
  const int reg = (p[i + 1] >> 3) & 7;
  return reg == 4 || reg == 5;
}

// Instructions that write no xmm register and no memory but the stack or [rbp+disp] (kept track
// of): pushes and pops of registers other than rbp; the integer loads, moves of a constant, tests
// and compares that leave rbp alone; conditional branches (where they land is forgotten
// separately); the x87 loads and stores of a float.
enum class Plain { kNone, kKeeps, kStoresSlot };
Plain PlainForm(const BYTE* p, int length, int& slot) {
  if (wb::IsNop(p, length)) return Plain::kKeeps;
  if (length == 1 && ((p[0] >= 0x50 && p[0] <= 0x57) || (p[0] >= 0x58 && p[0] <= 0x5F && p[0] != 0x5D)))
    return Plain::kKeeps;
  if (((p[0] >= 0x70 && p[0] <= 0x7F) && length == 2) || (p[0] == 0x0F && p[1] >= 0x80 && p[1] <= 0x8F && length == 6))
    return Plain::kKeeps;
  const int rex = (p[0] >= 0x40 && p[0] <= 0x4F) ? p[0] : 0;
  const BYTE* q = p + (rex ? 1 : 0);
  const int rest = length - (rex ? 1 : 0);
  if (rest >= 2) {
    const int reg = (q[1] >> 3) & 7;
    const bool regIsRbp = reg == kStoredValueForwardingRbp && !(rex & 4);
    if (q[0] == 0x8B) return regIsRbp ? Plain::kNone : Plain::kKeeps;  // mov r, r/m
    if (q[0] == 0x85 || q[0] == 0x3B || q[0] == 0x39) return Plain::kKeeps;  // test, cmp
    if ((q[0] == 0xF7 || q[0] == 0x81 || q[0] == 0x83) && reg == (q[0] == 0xF7 ? 0 : 7)) return Plain::kKeeps;
  }
  if (rest >= 1 && q[0] >= 0xB8 && q[0] <= 0xBF && rest == ((rex & 8) ? 9 : 5))  // mov r, imm
    return (q[0] == 0xB8 + kStoredValueForwardingRbp && !(rex & 1)) ? Plain::kNone : Plain::kKeeps;
  if (p[0] == 0xD9 && length >= 2) {
    const int mod = p[1] >> 6, reg = (p[1] >> 3) & 7, rm = p[1] & 7;
    if (mod == 3) return Plain::kNone;
    if (reg == 0) return Plain::kKeeps;  // fld dword
    if ((reg == 2 || reg == 3) && rm == kStoredValueForwardingRbp && mod != 0 && length == 2 + (mod == 1 ? 1 : 4)) {
      slot = mod == 1 ? static_cast<signed char>(p[2]) : wb::ReadCodeInt(p + 2);
      return Plain::kStoresSlot;  // fst / fstp dword [rbp+disp]
    }
  }
  return Plain::kNone;
}

void ForgetSlot(Registers& regs, int slot) {
  for (Held& h : regs)
    if (h.known && Overlap(h.slot, slot)) h.known = false;
}

void ForgetAll(Registers& regs) {
  for (Held& h : regs) h.known = false;
}

// The register form of a forwarded read, as long as the memory form: filler
// (LinkedCodeReading.h), then 0F op modrm [imm].
void WriteRegisterForm(BYTE* p, int fill, BYTE op, BYTE modrm, int imm, BYTE immediate) {
  wb::WriteFiller(p, fill);
  p[fill] = 0x0F;
  p[fill + 1] = op;
  p[fill + 2] = modrm;
  if (imm) p[fill + 3] = immediate;
}

}  // namespace

namespace wb {

int ForwardStoredValues(std::vector<BYTE>& code, int stretchStart, int stretchSize) {
  if (stretchStart < 0 || stretchSize <= 0 || stretchStart + stretchSize > static_cast<int>(code.size())) return 0;
  BYTE* stretch = code.data() + stretchStart;

  // The instructions and the places branches land on; nothing is changed if a branch may land
  // anywhere or between two instructions.
  std::vector<int> starts;
  std::vector<char> boundary(static_cast<size_t>(stretchSize) + 1, 0);
  std::vector<char> landing(static_cast<size_t>(stretchSize) + 1, 0);
  std::vector<int> targets;
  const bool read = wb::WalkLinkedCode(stretch, stretchSize, [&](int at, int length) {
    const BYTE* p = stretch + at;
    if ((!wb::kLinkedX64 && wb::IsRexByte(*p)) || IndirectJump(p, length)) return false;
    starts.push_back(at);
    boundary[static_cast<size_t>(at)] = 1;
    int target;
    if (wb::RelativeTransferOf(p, at, length, target) != wb::RelativeTransfer::kNone && target >= 0 && target <= stretchSize) targets.push_back(target);
    return true;
  });
  if (!read) return 0;
  boundary[static_cast<size_t>(stretchSize)] = 1;
  for (int target : targets) {
    if (!boundary[static_cast<size_t>(target)]) return 0;
    landing[static_cast<size_t>(target)] = 1;
  }

  int forwarded = 0;
  Registers regs;
  for (size_t n = 0; n < starts.size(); ++n) {
    const int at = starts[n];
    const int length = (n + 1 < starts.size() ? starts[n + 1] : stretchSize) - at;
    BYTE* p = stretch + at;
    if (landing[static_cast<size_t>(at)]) ForgetAll(regs);

    int slot = 0;
    switch (PlainForm(p, length, slot)) {
      case Plain::kKeeps:
        continue;
      case Plain::kStoresSlot:
        ForgetSlot(regs, slot);
        continue;
      case Plain::kNone:
        break;
    }

    // One SSE form: [prefix] 0F op modrm [disp] [imm].
    const int prefixed = (p[0] == 0x66 || p[0] == 0xF3 || p[0] == 0xF2) ? 1 : 0;
    const SseForm form =
        (length >= prefixed + 3 && p[prefixed] == 0x0F) ? FormOf(prefixed ? p[0] : 0, p[prefixed + 1]) : SseForm{};
    if (form.form == Form::kNone) {
      ForgetAll(regs);
      continue;
    }
    const BYTE modrm = p[prefixed + 2];
    if (form.form == Form::kShiftImm) {
      if ((modrm >> 6) == 3 && length == prefixed + 4)
        regs[static_cast<size_t>(modrm & 7)].known = false;
      else
        ForgetAll(regs);
      continue;
    }
    const int mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
    const int opEnd = prefixed + 3;
    const bool isSlot = mod != 3 && rm == kStoredValueForwardingRbp && mod != 0 && length == opEnd + (mod == 1 ? 1 : 4) + form.imm;
    if (isSlot) slot = mod == 1 ? static_cast<signed char>(p[opEnd]) : wb::ReadCodeInt(p + opEnd);
    const bool isReg = mod == 3 && length == opEnd + form.imm;
    if (!isSlot && !isReg) {
      // Another memory operand: a read leaves the slots as they were, a write may meet any.
      if (form.form == Form::kRead || form.form == Form::kReadOther)
        regs[static_cast<size_t>(reg)].known = false;
      else
        ForgetAll(regs);
      continue;
    }

    Held& dest = regs[static_cast<size_t>(reg)];
    switch (form.form) {
      case Form::kRead:
      case Form::kReadOther: {
        Held source;
        if (isReg) {
          source = regs[static_cast<size_t>(rm)];
        } else if (form.form == Form::kRead && !prefixed) {
          // A register that holds the whole slot stands in for it.
          for (int r = 0; r < 8; ++r) {
            const Held& h = regs[static_cast<size_t>(r)];
            if (!h.known || h.slot != slot || (form.needsAlign && !h.aligned)) continue;
            WriteRegisterForm(p, length - opEnd - form.imm, p[1], static_cast<BYTE>(0xC0 | (reg << 3) | r),
                              form.imm, p[length - 1]);
            ++forwarded;
            source = h;
            break;
          }
          if (!source.known) source = {true, slot, form.needsAlign};
        }
        if (form.copies && source.known)
          dest = source;
        else
          dest.known = false;
        break;
      }
      case Form::kStore:
        if (isReg) {
          regs[static_cast<size_t>(rm)] = dest;
        } else {
          ForgetSlot(regs, slot);
          dest = {true, slot, form.needsAlign};
        }
        break;
      case Form::kStorePart:
        if (isReg)
          regs[static_cast<size_t>(rm)].known = false;
        else
          ForgetSlot(regs, slot);
        break;
      case Form::kNone:
      case Form::kShiftImm:
        break;
    }
  }
  return forwarded;
}

}  // namespace wb
