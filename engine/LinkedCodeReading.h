// What the passes over linked x64 code (the run and voice copies the engine rewrites) read of
// the instructions they walk.
#pragma once

#include <cstring>

#include "platform/WinTypes.h"

namespace wb {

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
