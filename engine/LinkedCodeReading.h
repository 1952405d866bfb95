// What the passes over linked code (the run and voice copies the engine rewrites) read of the
// instructions they walk, and the filler they write. The passes read the build's own code target:
// x64, or 32-bit x86, where the bytes 0x40 to 0x4F are no REX prefixes but inc and dec of a
// register (which the assembler never writes: a pass that meets one at an instruction's start
// leaves the code as it is).
#pragma once

#include <cstring>

#include "code/CompiledCode.h"
#include "compiler/asm/Disassembler.h"
#include "platform/WinTypes.h"

namespace wb {

constexpr bool kLinkedX64 = kBuildCodeTarget == CODE_TARGET_X64;

// Whether the byte at an instruction's start is a REX prefix (x64) or an instruction the passes
// do not read (x86).
inline bool IsRexByte(BYTE b) { return b >= 0x40 && b <= 0x4F; }

// The prefix that fills the bytes before a register form written in place of a longer memory
// form (DS segment override, which a form without a memory operand ignores), at most
// kMaxFillerPrefixes of it before one instruction.
constexpr BYTE kFillerPrefix = 0x3E;
constexpr int kMaxFillerPrefixes = 4;

// Moves `cursor` past one instruction of linked code (`last` its last valid byte): a form the
// disassembler knows, behind the filler prefixes (WriteFiller) and on x64 a REX prefix that names
// registers from 8 up (40 to 47: the register forms of the slots kept in registers,
// engine/SlotRegisters.h), which take as many bytes after them as the form would alone. On an
// error the cursor ends past `last`.
inline void StepLinkedInstruction(const BYTE*& cursor, const BYTE* last) {
  const BYTE* rest = cursor;
  for (int n = 0; n < kMaxFillerPrefixes && rest <= last && *rest == kFillerPrefix; ++n) ++rest;
  if (kLinkedX64 && rest <= last && *rest >= 0x40 && *rest <= 0x47) ++rest;
  DisassembleInstruction(rest, last);
  cursor = rest;
}

// The length of the instruction at code[at] of code[0, size) (StepLinkedInstruction), or 0 when
// it cannot be read or runs past the end.
inline int LinkedInstructionLength(const BYTE* code, int size, int at) {
  if (at < 0 || at >= size) return 0;
  const BYTE* next = code + at;
  StepLinkedInstruction(next, code + size - 1);
  const long length = next - (code + at);
  return length > 0 && length <= size - at ? static_cast<int>(length) : 0;
}

// Walks code[0, size) instruction by instruction, calling visit(at, length) for each: it returns
// false to stop, and may make `length` (an int&) longer to step past more than the instruction.
// True when every byte was walked; false when visit stopped or an instruction could not be read
// (or a step ran past the end).
template <typename Visit>
bool WalkLinkedCode(const BYTE* code, int size, Visit&& visit) {
  for (int at = 0; at < size;) {
    int length = LinkedInstructionLength(code, size, at);
    if (length == 0 || !visit(at, length) || length <= 0 || length > size - at) return false;
    at += length;
  }
  return true;
}

// `count` bytes of no-operation at `p`, as few instructions as may be: nop (90), and the long
// forms 0F 1F /0 with a memory operand that is never accessed (3 to 8 bytes each).
inline void WriteNops(BYTE* p, int count) {
  // By length: 3, 4, 5, 7 and 8 bytes (0F 1F, then a ModRM byte of reg 0 with its SIB and
  // displacement bytes, all zero).
  static const BYTE kModrm[9] = {0, 0, 0, 0x00, 0x40, 0x44, 0, 0x80, 0x84};
  while (count > 0) {
    if (count < 3) {
      *p++ = 0x90;
      --count;
      continue;
    }
    const int n = count >= 8 ? 8 : count == 6 ? 3 : count;
    std::memset(p, 0, static_cast<size_t>(n));
    p[0] = 0x0F;
    p[1] = 0x1F;
    p[2] = kModrm[n];
    p += n;
    count -= n;
  }
}

// The `count` bytes before a register form (no memory operand) written in place of a longer
// form: filler prefixes of that form, and no-operations before them for the rest, so that as few
// instructions as may be are added to decode and retire.
inline void WriteFiller(BYTE* p, int count) {
  const int prefixes = count < kMaxFillerPrefixes ? count : kMaxFillerPrefixes;
  WriteNops(p, count - prefixes);
  std::memset(p + count - prefixes, kFillerPrefix, static_cast<size_t>(prefixes > 0 ? prefixes : 0));
}

// A no-operation of WriteNops' forms (90, or 0F 1F /0) of `length` bytes.
inline bool IsNop(const BYTE* p, int length) {
  return (length == 1 && p[0] == 0x90) || (length >= 3 && p[0] == 0x0F && p[1] == 0x1F && ((p[2] >> 3) & 7) == 0);
}

// The 32-bit value written at `p` (a displacement or an immediate).
inline int ReadCodeInt(const BYTE* p) {
  int value;
  std::memcpy(&value, p, 4);
  return value;
}

// How an instruction of `length` bytes at `at` passes control by a relative displacement: not
// at all, always (jmp), when its condition holds (jcc, loop, jcxz), or to return (call).
enum class RelativeTransfer { kNone, kJump, kBranch, kCall };

// The kind, and for all but kNone the target (from the same origin as `at`).
inline RelativeTransfer RelativeTransferOf(const BYTE* p, int at, int length, int& target) {
  if (length == 2 && (p[0] == 0xEB || (p[0] >= 0x70 && p[0] <= 0x7F) || (p[0] >= 0xE0 && p[0] <= 0xE3))) {
    target = at + 2 + static_cast<signed char>(p[1]);
    return p[0] == 0xEB ? RelativeTransfer::kJump : RelativeTransfer::kBranch;
  }
  if (length == 5 && (p[0] == 0xE9 || p[0] == 0xE8)) {
    target = at + 5 + ReadCodeInt(p + 1);
    return p[0] == 0xE9 ? RelativeTransfer::kJump : RelativeTransfer::kCall;
  }
  if (length == 6 && p[0] == 0x0F && p[1] >= 0x80 && p[1] <= 0x8F) {
    target = at + 6 + ReadCodeInt(p + 2);
    return RelativeTransfer::kBranch;
  }
  return RelativeTransfer::kNone;
}

}  // namespace wb
