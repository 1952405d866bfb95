// Time for the system's own clocks: timeGetTime and GetTickCount count milliseconds on the
// monotonic clock (they never jump with the wall clock, and wrap after 49.7 days as on
// Windows); MonotonicMilliseconds is the same count without the wrap. CoarseMilliseconds is the
// same count read from the kernel's last tick (a few milliseconds steps, never ahead of
// timeGetTime), for a caller on the audio path that reads it every block, where the precise
// clock's read costs a tenth of a block.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

DWORD timeGetTime();
DWORD GetTickCount();

namespace wb {
std::uint64_t MonotonicMilliseconds();
std::uint64_t MonotonicNanoseconds();
DWORD CoarseMilliseconds();
}  // namespace wb
